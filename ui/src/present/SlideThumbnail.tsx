import { memo } from "react";
import { mergeClassNames } from "../controls/mergeClassNames";
import { THUMB_FRAME_HEIGHT, THUMB_FRAME_WIDTH, THUMB_SCALE } from "./constants";

export interface SlideThumbnailProps {
  index: number;
  isActive: boolean;
  hasAudio: boolean;
  showIframe: boolean;
  port: number;
  onNavigate: (index: number) => void;
}

/** One slide preview of the strip: the slide page rendered alone, scaled to 160 x 90. */
export const SlideThumbnail = memo(function SlideThumbnail({
  index,
  isActive,
  hasAudio,
  showIframe,
  port,
  onNavigate,
}: SlideThumbnailProps) {
  return (
    <button
      type="button"
      data-slide-index={index}
      aria-current={isActive ? "true" : undefined}
      onClick={() => onNavigate(index)}
      className={mergeClassNames(
        "group relative block w-full shrink-0 overflow-hidden rounded-lg border-2 text-left transition-colors",
        isActive
          ? "border-(--brand) shadow-[0_0_12px_rgba(34,197,94,0.2)]"
          : "border-transparent hover:border-(--bg-border)",
      )}
    >
      <div className="relative aspect-video overflow-hidden bg-[#0b0e14]">
        {showIframe ? (
          <iframe
            src={`http://localhost:${port}/slide/${index}`}
            title={`Slide ${index + 1}`}
            loading="lazy"
            sandbox="allow-same-origin"
            className="pointer-events-none absolute top-0 left-0 origin-top-left border-0"
            style={{ width: THUMB_FRAME_WIDTH, height: THUMB_FRAME_HEIGHT, transform: `scale(${THUMB_SCALE})` }}
          />
        ) : (
          <div className="absolute inset-0 flex items-center justify-center text-sm text-(--text-muted)">{index + 1}</div>
        )}
      </div>
      <span
        className={mergeClassNames(
          "absolute top-1 left-1 flex size-5 items-center justify-center rounded-md text-[9px] font-semibold",
          isActive ? "bg-(--brand) text-black" : "bg-black/60 text-(--text-secondary) group-hover:text-(--text-primary)",
        )}
      >
        {index + 1}
      </span>
      {hasAudio && (
        <span
          data-slot="audio-badge"
          title="Has recording"
          className="absolute top-1 right-1 flex size-5 items-center justify-center rounded-md bg-red-500/80"
        >
          <span className="material-icons text-[11px] text-white">mic</span>
        </span>
      )}
    </button>
  );
});
