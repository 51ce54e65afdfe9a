// One send throttle shared by every tool and both broadcast commands of a stage.

import { SEND_THROTTLE_MS } from "./constants";

export interface SendThrottle {
  /** True (and the send time recorded) when at least the interval has passed since the last send. */
  allow(now: number): boolean;
  /** Milliseconds until `allow` would let a message through; 0 when it would now. */
  wait(now: number): number;
  /** Records a send made without asking (the last move of a gesture, sent before its end). */
  record(now: number): void;
  readonly lastSentAt: number;
}

export function createSendThrottle(intervalMs: number = SEND_THROTTLE_MS): SendThrottle {
  let lastSentAt = 0;
  const wait = (now: number) =>
    // A clock set back (now before the last send) must not hold the tools back until it
    // catches up again.
    now >= lastSentAt ? Math.max(0, lastSentAt + intervalMs - now) : 0;
  return {
    allow(now: number): boolean {
      if (wait(now) > 0) return false;
      lastSentAt = now;
      return true;
    },
    wait,
    record(now: number): void {
      lastSentAt = now;
    },
    get lastSentAt() {
      return lastSentAt;
    },
  };
}
