import { useEffect, useRef, useState } from "react";

export interface Tip {
  keys: string;
  label: string;
}

const TITLE = "Tips & Shortcuts";

// A light-bulb button whose panel lists keyboard shortcuts and tips. Closes on a click outside
// or on Escape.
export function TipsPopover({ tips }: { tips: Tip[] }) {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onClick = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    // Added after the opening click has finished travelling, so that click does not close it.
    const timer = setTimeout(() => document.addEventListener("click", onClick), 0);
    window.addEventListener("keydown", onKey);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("click", onClick);
      window.removeEventListener("keydown", onKey);
    };
  }, [open]);

  return (
    <div ref={rootRef} className="relative">
      <button
        type="button"
        title={TITLE}
        aria-label={TITLE}
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => setOpen((value) => !value)}
        className="flex size-7 items-center justify-center rounded-md transition-colors outline-none hover:bg-(--bg-card-hover) focus-visible:ring-[3px] focus-visible:ring-ring/50"
      >
        <span aria-hidden="true" className="material-icons text-[16px] text-(--text-muted)">
          lightbulb
        </span>
      </button>
      {open && (
        <div
          role="dialog"
          aria-label={TITLE}
          className="absolute top-full right-0 z-50 mt-2 w-64 rounded-lg border border-(--bg-border) bg-(--bg-card) shadow-lg"
        >
          <div className="section-label border-b border-(--bg-border) px-3 py-2">{TITLE}</div>
          <ul className="max-h-64 overflow-y-auto py-1">
            {tips.map((tip) => (
              <li key={`${tip.keys}|${tip.label}`} className="flex items-center justify-between gap-3 px-3 py-1.5">
                <span className="text-xs text-(--text-secondary)">{tip.label}</span>
                <kbd className="shrink-0 rounded-[.625rem] border border-(--bg-border) bg-(--bg-active) px-1.5 py-0.5 font-sans text-[10px] font-semibold text-(--text-muted)">
                  {tip.keys}
                </kbd>
              </li>
            ))}
          </ul>
        </div>
      )}
    </div>
  );
}
