// When the notes editor stores the note it shows: 500 ms after the last change, at once when the
// note became empty (storage then removes it), and at once for the slide being left when a
// delayed save was started for it. No DOM and no editor: the editor hands in its document.
import { isEmptyNotesDoc, type NotesNode } from "./notesDoc";

export const SAVE_DELAY_MS = 500;

/** The deck and slide a save goes to. */
export interface NoteTarget {
  filePath: string;
  slideIndex: number;
}

export interface NoteSaverWorld {
  /** The editor's document now; null once there is no editor. */
  document(): NotesNode | null;
  /** Stores the text for the target ("" removes the note). */
  save(target: NoteTarget, text: string): void;
}

export interface NoteSaver {
  /** Where saves go now. */
  readonly target: NoteTarget;
  /** The user changed the document. */
  changed(): void;
  /** The slide is being left (another slide or deck, or the editor goes away). */
  leave(): void;
  /** Saves go to this slide from now on; call after `leave` and before its note is loaded. */
  retarget(target: NoteTarget): void;
  /** The program is ending: a delayed save still waiting is made now. */
  flush(): void;
}

export function createNoteSaver(world: NoteSaverWorld, initial: NoteTarget): NoteSaver {
  let target = initial;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let delayedSaveStarted = false;

  const cancelTimer = () => {
    if (timer === undefined) return;
    clearTimeout(timer);
    timer = undefined;
  };

  // The document as a note text, or null when it is empty or gone.
  const noteText = () => {
    const doc = world.document();
    return doc && !isEmptyNotesDoc(doc) ? JSON.stringify(doc) : null;
  };

  return {
    get target() {
      return target;
    },
    changed() {
      cancelTimer();
      const doc = world.document();
      if (!doc) return;
      if (isEmptyNotesDoc(doc)) {
        world.save(target, "");
        return;
      }
      delayedSaveStarted = true;
      timer = setTimeout(() => {
        timer = undefined;
        // The document may have been replaced meanwhile without a change of the user's (the
        // "Reset" action); an empty one is not stored as a note.
        const text = noteText();
        if (text !== null) world.save(target, text);
      }, SAVE_DELAY_MS);
    },
    leave() {
      cancelTimer();
      if (!delayedSaveStarted) return;
      delayedSaveStarted = false;
      const text = noteText();
      if (text !== null) world.save(target, text);
    },
    flush() {
      if (timer === undefined) return;
      cancelTimer();
      const text = noteText();
      if (text !== null) world.save(target, text);
    },
    retarget(next) {
      cancelTimer();
      delayedSaveStarted = false;
      target = next;
    },
  };
}
