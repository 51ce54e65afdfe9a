// Zen mode's read-only notes: a small panel over the view showing the current slide's note,
// dragged by its header. A long note scrolls inside the panel, which ends above the presenter's
// control bar.
import { type MouseEvent as ReactMouseEvent, useEffect, useLayoutEffect, useRef, useState } from "react";
import { mergeClassNames } from "../controls/mergeClassNames";
import { invoke } from "../shell/invoke";
import { noteHtml } from "./notesKit";

export interface FloatingNotesViewerProps {
  filePath: string;
  slideIndex: number;
  onClose: () => void;
}

interface Point {
  x: number;
  y: number;
}

// Room kept free below the panel for the control bar: its row of buttons and the padding around
// it, so that the panel ends where the stage does.
const BOTTOM_CLEARANCE = 80;
// The least height of the panel, however low it is dragged: its header and a few lines.
const MIN_HEIGHT = 120;

// The panel's bottom stays above the control bar whatever the window's height; dragged low, the
// panel keeps its least height and may reach past the window, as a drag may take it anywhere.
function maxHeight(top: number): string {
  return `max(${MIN_HEIGHT}px, calc(100vh - ${top + BOTTOM_CLEARANCE}px))`;
}

export function FloatingNotesViewer({ filePath, slideIndex, onClose }: FloatingNotesViewerProps) {
  const [html, setHtml] = useState("");
  const [position, setPosition] = useState<Point>(() => ({ x: window.innerWidth - 340, y: 80 }));
  const [dragging, setDragging] = useState(false);
  const endDrag = useRef<(() => void) | null>(null);
  const body = useRef<HTMLDivElement>(null);

  // Every failure shows as "no notes". A late answer for a slide already left is dropped.
  useEffect(() => {
    let current = true;
    invoke<Record<string, string>>("load_notes", { filePath }).then(
      (notes) => {
        if (!current) return;
        const text = notes[String(slideIndex)];
        let next = "";
        try {
          next = typeof text === "string" ? noteHtml(text) : "";
        } catch {
          next = "";
        }
        setHtml(next);
      },
      () => {
        if (current) setHtml("");
      },
    );
    return () => {
      current = false;
    };
  }, [filePath, slideIndex]);

  // Another slide's note is read from its start.
  useLayoutEffect(() => {
    if (body.current) body.current.scrollTop = 0;
  }, [html]);

  // A drag still running when the viewer goes away ends with it.
  useEffect(() => () => endDrag.current?.(), []);

  const startDrag = (event: ReactMouseEvent) => {
    if ((event.target as Element).closest("button")) return;
    event.preventDefault();
    const offset = { x: event.clientX - position.x, y: event.clientY - position.y };
    const onMove = (move: MouseEvent) => setPosition({ x: move.clientX - offset.x, y: move.clientY - offset.y });
    const onUp = () => endDrag.current?.();
    endDrag.current = () => {
      endDrag.current = null;
      setDragging(false);
      document.body.style.cursor = "";
      document.removeEventListener("mousemove", onMove);
      document.removeEventListener("mouseup", onUp);
    };
    setDragging(true);
    document.body.style.cursor = "grabbing";
    document.addEventListener("mousemove", onMove);
    document.addEventListener("mouseup", onUp);
  };

  return (
    <div
      data-slot="floating-notes-viewer"
      className={mergeClassNames(
        "fixed z-40 flex w-72 flex-col overflow-hidden rounded-2xl border border-white/10 bg-(--bg-card) shadow-2xl",
        dragging && "select-none",
      )}
      style={{ left: position.x, top: position.y, maxHeight: maxHeight(position.y) }}
    >
      <div
        data-slot="floating-notes-header"
        onMouseDown={startDrag}
        className={mergeClassNames(
          "flex h-7 shrink-0 items-center justify-between border-b border-white/10 px-3",
          dragging ? "cursor-grabbing" : "cursor-grab active:cursor-grabbing",
        )}
      >
        <div className="flex items-center gap-1">
          <span className="material-icons text-xs text-(--text-muted)">drag_indicator</span>
          <span className="text-[10px] font-semibold tracking-widest text-(--text-muted) uppercase select-none">Notes</span>
        </div>
        <button
          type="button"
          data-slot="floating-notes-close"
          onClick={onClose}
          className="flex items-center text-(--text-muted) hover:text-(--text-secondary)"
        >
          <span className="material-icons text-xs">close</span>
        </button>
      </div>
      {/* A tab stop, so that the arrow and page keys scroll it; the slide keys keep their meaning. */}
      <div
        ref={body}
        data-slot="floating-notes-scroll"
        tabIndex={0}
        className="min-h-0 overflow-y-auto overscroll-contain p-4 outline-none focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:ring-inset"
      >
        {html ? (
          <div
            data-slot="floating-notes-body"
            className="prose-notes text-base leading-[1.7] font-semibold break-words text-white"
            dangerouslySetInnerHTML={{ __html: html }}
          />
        ) : (
          <p data-slot="floating-notes-empty" className="text-sm text-(--text-muted) italic">
            No notes for this slide
          </p>
        )}
      </div>
    </div>
  );
}
