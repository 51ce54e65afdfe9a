// Work the page must finish before the program ends: the window shell calls `__kestrovaFlush` in
// the main page when the main window is closed or the program is told to end, and waits (a few
// seconds at most) for the promise it answers before the page goes away.

type Flush = () => Promise<unknown> | void;

const flushes = new Set<Flush>();

declare global {
  interface Window {
    __kestrovaFlush?: () => Promise<void>;
  }
}

/** Runs `flush` before the program ends, until the answer is called. */
export function beforeProgramEnd(flush: Flush): () => void {
  const entry: Flush = () => flush();
  flushes.add(entry);
  return () => void flushes.delete(entry);
}

/** Runs every registered flush at once; settles when all have, whether they failed or not. */
export async function flushBeforeProgramEnd(): Promise<void> {
  await Promise.allSettled([...flushes].map(async (flush) => flush()));
}

export function installProgramEndFlush(target: Window): void {
  target.__kestrovaFlush = flushBeforeProgramEnd;
}
