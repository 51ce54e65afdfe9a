// Work that should not delay the first screen: an animation frame callback runs just before the
// next paint, and a timeout set from it runs once that frame is on screen.
export interface FrameScheduler {
  requestAnimationFrame(callback: () => void): number;
  cancelAnimationFrame(handle: number): void;
  setTimeout(callback: () => void, ms: number): number;
  clearTimeout(handle: number): void;
}

// Runs `work` once the next frame has been painted; the returned function cancels it.
export function afterNextPaint(work: () => void, scheduler: FrameScheduler = window): () => void {
  let timeout: number | undefined;
  const frame = scheduler.requestAnimationFrame(() => {
    timeout = scheduler.setTimeout(work, 0);
  });
  return () => {
    scheduler.cancelAnimationFrame(frame);
    if (timeout !== undefined) scheduler.clearTimeout(timeout);
  };
}
