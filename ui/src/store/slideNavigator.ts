// Slide changes against a backend that answers later. A presenter who presses twice before the
// first answer means two slides, so every request counts from the slide last asked for. One
// `navigate_slide` is under way at a time; when it answers, the latest request still open is sent
// next and the ones it overtook are dropped. The server therefore hears the requests in the order
// they were made and ends on the last, and the slide shown only ever moves to the answered one,
// never back to an older request.

export interface NavigationTarget {
  /** Asks the server for the slide (`navigate_slide`); rejects when it refuses. */
  send(index: number): Promise<unknown>;
  /** The slide shown now. */
  shown(): number;
  /** Shows the slide: the server has answered for it. */
  show(index: number): void;
  failed(error: unknown): void;
}

export class SlideNavigator {
  /** The request to send once the one under way has answered. */
  private next: number | null = null;
  /** The request under way. */
  private sending: number | null = null;
  private running = false;
  private done: Promise<void> = Promise.resolve();
  /** Counts the decks: an answer for an earlier deck shows nothing. */
  private deck = 0;

  constructor(private readonly target: NavigationTarget) {}

  /** The slide last asked for, or the one shown when nothing is open. */
  requested(): number {
    return this.next ?? this.sending ?? this.target.shown();
  }

  /** Asks for the slide; settles once every request made so far has been answered. */
  request(index: number): Promise<void> {
    // The slide under way already is the last one asked for.
    this.next = index === this.sending ? null : index;
    if (!this.running) {
      this.running = true;
      this.done = this.drive();
    }
    return this.done;
  }

  /** A new deck: the open requests of the previous one are forgotten. */
  reset(): void {
    this.deck += 1;
    this.next = null;
    this.sending = null;
  }

  private async drive(): Promise<void> {
    try {
      while (this.next !== null) {
        const index = this.next;
        const deck = this.deck;
        this.next = null;
        this.sending = index;
        try {
          await this.target.send(index);
          if (deck === this.deck) this.target.show(index);
        } catch (error) {
          this.target.failed(error);
        }
        if (deck === this.deck) this.sending = null;
      }
    } finally {
      this.running = false;
    }
  }
}
