// The throttled moves of the drawing tools. A move the throttle holds back is kept, a newer one
// taking its place, and sent as soon as the throttle allows; a gesture that ends sends the kept
// move first. So the last position of every gesture reaches the audience pages, also when the
// pointer stops or the button goes up right after a held-back move, and the rate stays that of
// the throttle.

import type { Tool } from "./constants";
import type { BroadcastSender } from "./drawingController";
import type { StagePoint } from "./messages";
import { createSendThrottle, type SendThrottle } from "./throttle";

export interface Move {
  /** The tool that made the move: a kept move of a tool no longer in use is never sent. */
  tool: Tool;
  /** The `broadcast_draw` message, sent first. */
  draw: string | null;
  /** The position for `broadcast_cursor` (visible), sent after the draw message. */
  cursor: StagePoint | null;
}

export interface MoveClock {
  now(): number;
  setTimer(step: () => void, ms: number): number;
  clearTimer(handle: number): void;
}

export class MoveSender {
  private readonly throttle: SendThrottle = createSendThrottle();
  private kept: Move | null = null;
  private timer: number | null = null;

  constructor(
    private readonly clock: MoveClock,
    private readonly out: BroadcastSender,
    private readonly inUse: (tool: Tool) => boolean,
  ) {}

  get lastSentAt(): number {
    return this.throttle.lastSentAt;
  }

  /** The tool of the move held back, or null. */
  get keptTool(): Tool | null {
    return this.kept?.tool ?? null;
  }

  /** Sends the move when the throttle allows it now; else keeps it, in place of any kept before. */
  send(move: Move): void {
    if (this.throttle.allow(this.clock.now())) {
      this.drop();
      this.write(move);
      return;
    }
    this.kept = move;
    if (this.timer === null) this.schedule();
  }

  /** Sends the kept move at once, since its gesture ends now. */
  flush(): void {
    const move = this.kept;
    this.drop();
    if (move === null) return;
    this.throttle.record(this.clock.now());
    this.write(move);
  }

  /** Forgets the kept move: a message sent instead replaces it. */
  drop(): void {
    this.kept = null;
    if (this.timer !== null) this.clock.clearTimer(this.timer);
    this.timer = null;
  }

  /** Forgets the cursor of the kept move (the cursor was hidden), keeping its draw message. */
  dropCursor(): void {
    if (this.kept === null) return;
    if (this.kept.draw === null) this.drop();
    else this.kept = { ...this.kept, cursor: null };
  }

  private schedule(): void {
    this.timer = this.clock.setTimer(this.sendKept, this.throttle.wait(this.clock.now()));
  }

  private readonly sendKept = (): void => {
    this.timer = null;
    const move = this.kept;
    if (move === null) return;
    if (!this.inUse(move.tool)) {
      this.kept = null;
      return;
    }
    // A timer may fire a little early by the wall clock: wait for the rest.
    if (!this.throttle.allow(this.clock.now())) {
      this.schedule();
      return;
    }
    this.kept = null;
    this.write(move);
  };

  private write(move: Move): void {
    if (move.draw !== null) this.out.draw(move.draw);
    if (move.cursor !== null) this.out.cursor(move.cursor.x, move.cursor.y, true);
  }
}
