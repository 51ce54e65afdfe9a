// The presenter view's right column: the notes editor above the audio practice panel. Both are
// hosted here with the route's deck path and the current slide.

export interface NotesPanelProps {
  filePath: string;
  slideIndex: number;
}

export function NotesPanel({ filePath, slideIndex }: NotesPanelProps) {
  return (
    <aside data-slot="notes-panel" className="flex min-h-0 flex-col gap-3 overflow-hidden">
      <section data-slot="speaker-notes-editor" data-file={filePath} data-slide={slideIndex} className="card-panel min-h-0 flex-1" />
      <section data-slot="audio-practice-panel" data-file={filePath} data-slide={slideIndex} />
    </aside>
  );
}

/** The floating notes viewer's place in zen mode. */
export function FloatingNotesPlace(_props: NotesPanelProps & { onClose: () => void }) {
  return null;
}
