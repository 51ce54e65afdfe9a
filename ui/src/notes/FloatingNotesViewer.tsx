// Zen mode's read-only notes: a small panel over the view showing the current slide's note,
// dragged by its header.
import { type MouseEvent as ReactMouseEvent, useEffect, useRef, useState } from "react";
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

export function FloatingNotesViewer({ filePath, slideIndex, onClose }: FloatingNotesViewerProps) {
  const [html, setHtml] = useState("");
  const [position, setPosition] = useState<Point>(() => ({ x: window.innerWidth - 340, y: 80 }));
  const [dragging, setDragging] = useState(false);
  const endDrag = useRef<(() => void) | null>(null);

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
        "fixed z-40 w-72 overflow-hidden rounded-2xl border border-white/10 bg-(--bg-card) shadow-2xl",
        dragging && "select-none",
      )}
      style={{ left: position.x, top: position.y }}
    >
      <div
        data-slot="floating-notes-header"
        onMouseDown={startDrag}
        className={mergeClassNames(
          "flex h-7 items-center justify-between border-b border-white/10 px-3",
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
      <div className="p-4">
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
