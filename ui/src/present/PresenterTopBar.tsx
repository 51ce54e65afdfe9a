import { Button } from "../controls/Button";
import { TipsPopover, type Tip } from "../controls/TipsPopover";
import { mergeClassNames } from "../controls/mergeClassNames";
import { useAppStore } from "../store/appStore";
import { PresentationTimer } from "./PresentationTimer";

export const PRESENTER_TIPS: Tip[] = [
  { keys: "Ctrl", label: "Hold to reveal hotkeys" },
  { keys: "L", label: "Laser pointer" },
  { keys: "P", label: "Pen" },
  { keys: "H", label: "Highlighter" },
  { keys: "S", label: "Spotlight" },
  { keys: "Z", label: "Zoom" },
  { keys: "E", label: "Eraser" },
  { keys: "C", label: "Clear annotations" },
  { keys: "R", label: "Record / continue" },
  { keys: "1 2 3", label: "Spotlight size" },
  { keys: "Esc", label: "Deactivate tools" },
  { keys: "⌘+/⌘−", label: "Zoom audience font size" },
];

export interface PresenterTopBarProps {
  /** When "Start Presentation" was pressed (milliseconds since the epoch); null: not presenting. */
  startedAt: number | null;
  onBack: () => void;
  onOpenAudienceWindow: () => void;
  onOpenBrowser: () => void;
  onStart: () => void;
  onEnd: () => void;
}

export function PresenterTopBar({
  startedAt,
  onBack,
  onOpenAudienceWindow,
  onOpenBrowser,
  onStart,
  onEnd,
}: PresenterTopBarProps) {
  const fileName = useAppStore((s) => s.presentation.fileName);
  const currentSlide = useAppStore((s) => s.presentation.currentSlide);
  const slideCount = useAppStore((s) => s.presentation.slideCount);
  const isPresenting = startedAt !== null;

  return (
    <header
      data-slot="presenter-top-bar"
      className="grid grid-cols-[1fr_auto_1fr] items-center gap-4 border-b border-(--bg-border) bg-(--bg-sidebar) px-5 select-none"
    >
      <div className="flex min-w-0 items-center gap-3">
        <Button variant="ghost" size="sm" onClick={onBack} className="text-(--text-secondary)">
          <span className="material-icons text-[16px]">arrow_back</span>
          Back
        </Button>
        <span data-slot="deck-name" className="truncate text-sm font-semibold text-(--text-primary)">
          {fileName}
        </span>
        <span data-slot="slide-position" className="shrink-0 text-xs text-(--text-muted) tabular-nums">
          Slide {currentSlide + 1} of {slideCount || "—"}
        </span>
      </div>
      <PresentationTimer startedAt={startedAt} />
      <div className="flex items-center justify-end gap-2">
        <Button
          variant="outline"
          size="sm"
          title="Open audience window (drag to projector/external display)"
          onClick={onOpenAudienceWindow}
        >
          <span className="material-icons text-[16px]">slideshow</span>
          Audience Window
        </Button>
        <Button variant="outline" size="sm" title="Open audience view in browser" onClick={onOpenBrowser}>
          <span className="material-icons text-[16px]">open_in_new</span>
          Browser
        </Button>
        <TipsPopover tips={PRESENTER_TIPS} />
        <Button
          size="sm"
          variant="ghost"
          onClick={isPresenting ? onEnd : onStart}
          className={mergeClassNames(
            isPresenting
              ? "bg-red-500/15 text-red-400 hover:bg-red-500/25 hover:text-red-300"
              : "bg-brand/15 text-brand hover:bg-brand/25 hover:text-brand",
          )}
        >
          <span className="material-icons text-[16px]">{isPresenting ? "stop_circle" : "play_circle"}</span>
          {isPresenting ? "End Presentation" : "Start Presentation"}
        </Button>
      </div>
    </header>
  );
}
