// One send throttle shared by every tool and both broadcast commands of a stage.

import { SEND_THROTTLE_MS } from "./constants";

export interface SendThrottle {
  /** True (and the send time recorded) when at least the interval has passed since the last send. */
  allow(now: number): boolean;
  readonly lastSentAt: number;
}

export function createSendThrottle(intervalMs: number = SEND_THROTTLE_MS): SendThrottle {
  let lastSentAt = 0;
  return {
    allow(now: number): boolean {
      // A clock set back (now before the last send) must not hold the tools back until it
      // catches up again.
      if (now >= lastSentAt && now - lastSentAt < intervalMs) return false;
      lastSentAt = now;
      return true;
    },
    get lastSentAt() {
      return lastSentAt;
    },
  };
}
