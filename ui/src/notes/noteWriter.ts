// Writes notes to storage and keeps every note whose write failed (a full disk, say) until a later
// write of it succeeds: the editor shows a kept note again when its slide comes back, and the
// writes are tried again on the next change and every few seconds. A note waiting for its write
// is kept too, so a load that crosses it never shows the stored text in its place. No DOM.
import type { NoteTarget } from "./noteSaver";

export const RETRY_MS = 3000;

export interface NoteWriterWorld {
  /** Stores the text for the target ("" removes the note); rejects with the reason. */
  save(target: NoteTarget, text: string): Promise<void>;
  /** Calls `run` once after `ms`; the answer cancels it. */
  later(ms: number, run: () => void): () => void;
}

export interface NoteWriter {
  /** Stores the text; settles once the write has succeeded or failed, never rejects. */
  write(target: NoteTarget, text: string): Promise<void>;
  /** The slide's note as typed when it is not stored yet; undefined when storage has it. */
  kept(target: NoteTarget): string | undefined;
  /** Why the last write failed, while a note whose write failed is not stored yet; else null. */
  readonly failure: string | null;
  subscribe(listener: () => void): () => void;
  /** Writes every kept note now; settles when no write is left in flight. */
  flush(): Promise<void>;
}

interface Kept {
  target: NoteTarget;
  text: string;
  /** Each write of the slide's note counts up; only the latest one's outcome counts. */
  failed: boolean;
  inFlight: boolean;
}

const keyOf = (target: NoteTarget) => `${target.slideIndex}\n${target.filePath}`;

export function createNoteWriter(world: NoteWriterWorld): NoteWriter {
  const notes = new Map<string, Kept>();
  const inFlight = new Set<Promise<void>>();
  const listeners = new Set<() => void>();
  let reason: string | null = null;
  let cancelRetry: (() => void) | null = null;

  const failure = () => ([...notes.values()].some((note) => note.failed) ? reason : null);
  let told = failure();
  const tell = () => {
    const now = failure();
    if (now === told) return;
    told = now;
    listeners.forEach((listener) => listener());
  };

  const retryLater = () => {
    if (cancelRetry || ![...notes.values()].some((note) => note.failed)) return;
    cancelRetry = world.later(RETRY_MS, () => {
      cancelRetry = null;
      retryFailed();
    });
  };

  function retryFailed() {
    for (const note of [...notes.values()]) if (note.failed && !note.inFlight) void write(note.target, note.text);
  }

  function write(target: NoteTarget, text: string): Promise<void> {
    const key = keyOf(target);
    // The line stays while a note that failed is written again, until that write succeeds.
    const entry: Kept = { target, text, failed: notes.get(key)?.failed ?? false, inFlight: true };
    notes.set(key, entry);
    const done = world.save(target, text).then(
      () => {
        if (notes.get(key) === entry) notes.delete(key);
      },
      (error: unknown) => {
        reason = String(error);
        // A later write of the same note owns the outcome.
        if (notes.get(key) === entry) entry.failed = true;
        retryLater();
      },
    );
    const settled = done.finally(() => {
      entry.inFlight = false;
      inFlight.delete(settled);
      tell();
    });
    inFlight.add(settled);
    // Any change is a moment to try the other notes that could not be stored.
    retryFailed();
    return settled;
  }

  return {
    write,
    kept(target) {
      return notes.get(keyOf(target))?.text;
    },
    get failure() {
      return failure();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    async flush() {
      cancelRetry?.();
      cancelRetry = null;
      retryFailed();
      while (inFlight.size > 0) await Promise.allSettled([...inFlight]);
    },
  };
}
