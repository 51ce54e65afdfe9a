// The presentation clock's text.

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** Whole minutes and the remaining seconds, each at least two digits; minutes are not capped. */
export function formatElapsed(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${pad2(Math.floor(whole / 60))}:${pad2(whole % 60)}`;
}

/** Whole seconds from `start` to `now`, both in milliseconds. */
export function elapsedSeconds(start: number, now: number): number {
  return Math.max(0, Math.floor((now - start) / 1000));
}
