// The presenter view's right column: the notes editor above the audio practice panel. Both are
// hosted here with the route's deck path and the current slide.
import { AudioPracticePanel } from "../audio";
import { FloatingNotesViewer, SpeakerNotesEditor } from "../notes";

export interface NotesPanelProps {
  filePath: string;
  slideIndex: number;
}

export function NotesPanel({ filePath, slideIndex }: NotesPanelProps) {
  return (
    // Around them the view is chrome, not text: the notes themselves and the audio panel make
    // themselves selectable, the editor's heading and tool row are not.
    <aside data-slot="notes-panel" className="flex min-h-0 flex-col gap-3 overflow-hidden">
      <SpeakerNotesEditor filePath={filePath} slideIndex={slideIndex} />
      <AudioPracticePanel filePath={filePath} slideIndex={slideIndex} />
    </aside>
  );
}

/** The floating notes viewer's place in zen mode. */
export function FloatingNotesPlace({ filePath, slideIndex, onClose }: NotesPanelProps & { onClose: () => void }) {
  return <FloatingNotesViewer filePath={filePath} slideIndex={slideIndex} onClose={onClose} />;
}
