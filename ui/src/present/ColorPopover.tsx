import { mergeClassNames } from "../controls/mergeClassNames";
import { TOOL_COLORS } from "./constants";

/** The pen and highlighter palette, above the colour button. A swatch click keeps it open. */
export function ColorPopover({ color, onPick }: { color: string; onPick: (color: string) => void }) {
  return (
    <div
      role="dialog"
      aria-label="Colors"
      data-slot="color-popover"
      className="absolute bottom-full left-1/2 z-10 mb-2 -translate-x-1/2 rounded-lg border border-(--bg-border) bg-(--bg-card) p-2"
      onClick={(e) => e.stopPropagation()}
    >
      <div className="flex gap-2">
        {TOOL_COLORS.map((c) => (
          <button
            key={c}
            type="button"
            title={c}
            aria-label={c}
            aria-pressed={c === color}
            onClick={() => onPick(c)}
            className={mergeClassNames(
              "size-6 rounded-full transition-transform hover:scale-110",
              c === color ? "ring-2 ring-white ring-offset-2 ring-offset-(--bg-card)" : "",
            )}
            style={{ background: c }}
          />
        ))}
      </div>
    </div>
  );
}
