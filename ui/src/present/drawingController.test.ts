import { beforeEach, describe, expect, it } from "vitest";
import type { Tool } from "./constants";
import { DrawingController, type StageView, type ToolSettings } from "./drawingController";
import type { StagePoint } from "./messages";
import { FakeContext } from "./testing/fakeCanvas";

type Sent = ["draw", string] | ["cursor", number, number, boolean];

class FakeStage implements StageView {
  clock = 1_000_000;
  ink: FakeContext | null = new FakeContext();
  trail: FakeContext | null = new FakeContext();
  spotlightLayer = true;
  dot: { x: number; y: number } | null = null;
  spotlight = { background: "", opaque: false };
  frames = new Map<number, () => void>();
  timers = new Map<number, { at: number; step: () => void }>();
  private nextHandle = 1;

  inkContext() { return this.ink; }
  trailContext() { return this.trail; }
  showLaserDot(p: { x: number; y: number }) { this.dot = p; }
  hideLaserDot() { this.dot = null; }
  hasSpotlightLayer() { return this.spotlightLayer; }
  setSpotlightBackground(b: string) { this.spotlight.background = b; }
  setSpotlightOpaque(o: boolean) { this.spotlight.opaque = o; }
  requestFrame(step: () => void) { const h = this.nextHandle++; this.frames.set(h, step); return h; }
  cancelFrame(h: number) { this.frames.delete(h); }
  setTimer(step: () => void, ms: number) { const h = this.nextHandle++; this.timers.set(h, { at: this.clock + ms, step }); return h; }
  clearTimer(h: number) { this.timers.delete(h); }
  /** Moves the clock on, running each timer that falls due on the way at its own time. */
  advance(ms: number) {
    const end = this.clock + ms;
    for (;;) {
      const due = [...this.timers].filter(([, t]) => t.at <= end).sort(([ha, a], [hb, b]) => a.at - b.at || ha - hb)[0];
      if (!due) break;
      this.timers.delete(due[0]);
      this.clock = due[1].at;
      due[1].step();
    }
    this.clock = end;
  }
  now() { return this.clock; }
  /** Runs the pending animation frames once, at the current clock. */
  runFrames() {
    const pending = [...this.frames.values()];
    this.frames.clear();
    for (const f of pending) f();
  }
}

let stage: FakeStage;
let sent: Sent[];
/** The clock at each entry of `sent`. */
let sentAt: number[];
let settings: ToolSettings;
let c: DrawingController;

function use(tool: Tool, extra: Partial<ToolSettings> = {}) {
  settings = { ...settings, tool, ...extra };
}
const drawn = () => sent.filter((s) => s[0] === "draw").map((s) => JSON.parse(s[1] as string));
const advance = (ms: number) => stage.advance(ms);

beforeEach(() => {
  stage = new FakeStage();
  sent = [];
  sentAt = [];
  settings = { tool: "laser", color: "#ff0000", spotlightSize: 1 };
  c = new DrawingController(
    stage,
    {
      draw: (m) => sentAt.push(stage.clock) && sent.push(["draw", m]),
      cursor: (x, y, v) => sentAt.push(stage.clock) && sent.push(["cursor", x, y, v]),
    },
    () => settings,
  );
});

describe("laser", () => {
  it("a press sends laserStart without a cursor message and starts the trail", () => {
    c.pointerDown({ x: 0.1, y: 0.2 });
    expect(sent).toEqual([["draw", '{"type":"draw","action":"laserStart","x":0.1,"y":0.2}']]);
    expect(c.drawing).toBe(true);
    expect(c.trailAnimating).toBe(true);
  });

  it("a drag sends laserMove then the cursor, together and throttled, while every move is drawn", () => {
    c.pointerDown({ x: 0.1, y: 0.1 });
    for (let i = 1; i <= 10; i++) {
      advance(10);
      c.pointerMove({ x: i / 100, y: 0.1 });
    }
    // Moves every 10 ms: the first passes; then, 33 ms after each send, the newest move held back
    // (at 40 and 70 ms). The one at 100 ms is still held back.
    expect(sent.slice(1)).toEqual([
      ["draw", '{"type":"draw","action":"laserMove","x":0.01,"y":0.1}'],
      ["cursor", 0.01, 0.1, true],
      ["draw", '{"type":"draw","action":"laserMove","x":0.04,"y":0.1}'],
      ["cursor", 0.04, 0.1, true],
      ["draw", '{"type":"draw","action":"laserMove","x":0.07,"y":0.1}'],
      ["cursor", 0.07, 0.1, true],
    ]);
    expect(c.trailLength).toBe(11);
    expect(stage.dot).toEqual({ x: 0.1, y: 0.1 });
  });

  it("moving without a button sends only the throttled cursor", () => {
    c.pointerMove({ x: 0.5, y: 0.5 });
    advance(20);
    c.pointerMove({ x: 0.6, y: 0.5 }); // held back, sent at 33 ms
    advance(20);
    c.pointerMove({ x: 0.7, y: 0.5 }); // held back, sent at 66 ms
    expect(sent).toEqual([
      ["cursor", 0.5, 0.5, true],
      ["cursor", 0.6, 0.5, true],
    ]);
    advance(26);
    expect(sent.at(-1)).toEqual(["cursor", 0.7, 0.5, true]);
    expect(sent).toHaveLength(3);
  });

  it("leaving during a drag hides the dot and the cursor, then ends the stroke", () => {
    c.pointerDown({ x: 0.5, y: 0.5 });
    c.pointerMove({ x: 0.9, y: 0.5 });
    sent = [];
    c.pointerLeave();
    expect(sent).toEqual([
      ["cursor", 0, 0, false],
      ["draw", '{"type":"draw","action":"laserEnd"}'],
    ]);
    expect(stage.dot).toBeNull();
    expect(c.drawing).toBe(false);
  });

  it.each([
    ["another tool", "pen" as Tool, ["laserEnd"]],
    ["the overlay going off", null, ["laserEnd"]],
    ["the same tool", "laser" as Tool, []],
  ])("a drag under way ends when the tool is left for %s", (_name, active, actions) => {
    c.pointerDown({ x: 0.5, y: 0.5 });
    sent = [];
    c.toolChanged(active);
    expect(drawn().map((m) => m.action)).toEqual(actions);
    c.pointerUp();
    expect(drawn().map((m) => m.action)).toEqual(["laserEnd"]);
  });

  it("a release sends laserEnd once; a second release sends nothing", () => {
    c.pointerDown({ x: 0.5, y: 0.5 });
    c.pointerUp();
    c.pointerUp();
    expect(drawn().map((m) => m.action)).toEqual(["laserStart", "laserEnd"]);
  });

  it("the trail fades from its tail and the animation ends about 2.3 s after the release", () => {
    c.pointerDown({ x: 0, y: 0 });
    advance(1000);
    c.pointerMove({ x: 0.5, y: 0 });
    advance(1000);
    c.pointerMove({ x: 1, y: 0 });
    c.pointerUp();
    stage.runFrames();
    let strokes = stage.trail!.calls("stroke");
    expect(strokes.map((s) => s[3])).toEqual([1, 1]);
    expect(strokes[0][1]).toBe("rgba(255,50,50,1)");
    expect(strokes[0][2]).toBeCloseTo(5.76);

    stage.trail!.reset();
    advance(500); // ages 2500 (dropped), 1500 and 500 ms
    stage.runFrames();
    strokes = stage.trail!.calls("stroke");
    expect(strokes.map((s) => s[3])).toEqual([1]);

    advance(1400); // ages 2900 (dropped) and 1900 ms: one point left, so the trail ends
    stage.trail!.reset();
    stage.runFrames();
    expect(stage.trail!.calls("stroke")).toEqual([]);
    expect(c.trailAnimating).toBe(false);
    expect(c.trailLength).toBe(0);
  });

  it("the animation waits while the button is held with a single point", () => {
    c.pointerDown({ x: 0, y: 0 });
    advance(3000);
    stage.runFrames();
    expect(c.trailAnimating).toBe(true);
    expect(c.trailLength).toBe(0);
  });

  it("stops when the trail canvas is gone", () => {
    c.pointerDown({ x: 0, y: 0 });
    stage.trail = null;
    stage.runFrames();
    expect(c.trailAnimating).toBe(false);
  });
});

describe("pen and highlighter", () => {
  it("a pen stroke draws every move and sends start, throttled moves and end", () => {
    use("pen", { color: "#3b82f6" });
    c.pointerDown({ x: 0.5, y: 0.5 });
    for (let i = 1; i <= 5; i++) {
      advance(20);
      c.pointerMove({ x: 0.5 + i / 10, y: 0.5 });
    }
    c.pointerUp();
    // Moves every 20 ms: sent at 20, 53 (the move of 40) and 86 ms (the move of 80); the last,
    // held back, goes before the end.
    expect(drawn()).toEqual([
      { type: "draw", action: "start", color: "#3b82f6", width: 0.003, opacity: 1, x: 0.5, y: 0.5 },
      { type: "draw", action: "move", x: 0.6, y: 0.5 },
      { type: "draw", action: "move", x: 0.7, y: 0.5 },
      { type: "draw", action: "move", x: 0.9, y: 0.5 },
      { type: "draw", action: "move", x: 1, y: 0.5 },
      { type: "draw", action: "end" },
    ]);
    const ink = stage.ink!;
    expect(ink.calls("stroke")).toHaveLength(5);
    expect(ink.calls("stroke")[0]).toEqual(["stroke", "#3b82f6", 1920 * 0.003, 1]);
    expect(ink.calls("lineTo")[0]).toEqual(["lineTo", 0.6 * 1920, 540]);
  });

  it("the highlighter repaints its snapshot and the whole stroke at 0.4 on every move", () => {
    use("highlighter", { color: "#facc15" });
    c.pointerDown({ x: 0, y: 0 });
    const ink = stage.ink!;
    expect(ink.calls("getImageData")).toEqual([["getImageData", "snapshot-1"]]);
    c.pointerMove({ x: 0.5, y: 0 });
    c.pointerMove({ x: 0.5, y: 0.5 });
    c.pointerMove({ x: 0, y: 0 });
    expect(ink.calls("putImageData")).toEqual([
      ["putImageData", "snapshot-1"],
      ["putImageData", "snapshot-1"],
      ["putImageData", "snapshot-1"],
    ]);
    // The last redraw: one path through all four points, stroked once.
    const last = ink.log.slice(ink.log.lastIndexOf(ink.calls("putImageData")[2]));
    expect(last.filter((l) => l[0] === "lineTo")).toHaveLength(3);
    expect(last.filter((l) => l[0] === "stroke")).toEqual([["stroke", "#facc15", 38.4, 0.4]]);
    c.pointerUp();
    expect(ink.globalAlpha).toBe(1);
    expect(drawn()[0]).toEqual({ type: "draw", action: "start", color: "#facc15", width: 0.02, opacity: 0.4, x: 0, y: 0 });
    expect(drawn().at(-1)).toEqual({ type: "draw", action: "end" });
  });

  it("a colour change reaches the next stroke's start and its local drawing", () => {
    use("highlighter");
    c.pointerDown({ x: 0, y: 0 });
    c.pointerUp();
    use("highlighter", { color: "#a855f7" });
    c.pointerDown({ x: 0.1, y: 0.1 });
    c.pointerMove({ x: 0.2, y: 0.2 });
    expect(drawn().filter((m) => m.action === "start").map((m) => m.color)).toEqual(["#ff0000", "#a855f7"]);
    expect(stage.ink!.calls("stroke").at(-1)?.[1]).toBe("#a855f7");
  });

  it("without a drawing context nothing is drawn and no start is sent", () => {
    stage.ink = null;
    for (const tool of ["pen", "highlighter"] as const) {
      use(tool);
      c.pointerDown({ x: 0.1, y: 0.1 });
      c.pointerMove({ x: 0.2, y: 0.2 });
      c.pointerUp();
    }
    expect(sent).toEqual([]);
  });

  it("moves without a press draw and send nothing", () => {
    use("pen");
    c.pointerMove({ x: 0.2, y: 0.2 });
    c.pointerUp();
    expect(sent).toEqual([]);
    expect(stage.ink!.log).toEqual([]);
  });
});

describe("eraser", () => {
  it("a press is sent even right after a throttled message and leaves the throttle alone", () => {
    use("eraser");
    c.pointerDown({ x: 0.1, y: 0.1 });
    advance(1);
    c.pointerMove({ x: 0.2, y: 0.2 }); // throttled: passes, sets lastSentAt
    const at = c.lastSentAt;
    c.pointerUp();
    advance(5);
    c.pointerDown({ x: 0.3, y: 0.3 });
    expect(c.lastSentAt).toBe(at);
    advance(5);
    c.pointerMove({ x: 0.4, y: 0.4 }); // within 33 ms: held back
    expect(drawn()).toEqual([
      { type: "draw", action: "erase", x: 0.1, y: 0.1, width: 0.03 },
      { type: "draw", action: "erase", x: 0.2, y: 0.2, width: 0.03 },
      { type: "draw", action: "end" },
      { type: "draw", action: "erase", x: 0.3, y: 0.3, width: 0.03 },
    ]);
    // Every event erases locally, each a disc of 28.8 px removed with destination-out.
    const arcs = stage.ink!.calls("arc");
    expect(arcs).toHaveLength(4);
    expect(arcs[0].slice(0, 3)).toEqual(["arc", 192, 108]);
    expect(arcs[0][3]).toBeCloseTo(28.8, 9);
    expect(stage.ink!.calls("fill")).toEqual(Array(4).fill(["fill", "destination-out"]));
    expect(stage.ink!.globalCompositeOperation).toBe("source-over");
  });
});

describe("spotlight", () => {
  it("a press sends nothing; moves draw the layer and send throttled; leaving hides it", () => {
    use("spotlight", { spotlightSize: 0 });
    c.pointerDown({ x: 0.5, y: 0.5 });
    expect(sent).toEqual([]);
    c.pointerMove({ x: 0.5, y: 0.5 });
    advance(10);
    c.pointerMove({ x: 0.6, y: 0.5 });
    expect(stage.spotlight).toEqual({
      background: "radial-gradient(circle 134.4px at 60% 50%, transparent 100%, rgba(0,0,0,0.75) 100%)",
      opaque: true,
    });
    c.pointerLeave();
    expect(stage.spotlight.opaque).toBe(false);
    expect(sent).toEqual([
      ["draw", '{"type":"spotlight","x":0.5,"y":0.5,"radius":0.07,"visible":true}'],
      ["draw", '{"type":"spotlight","visible":false}'],
    ]);
  });

  it("a size change resends at the last point at once, without touching the opacity", () => {
    use("spotlight");
    c.spotlightSettingsChanged(); // no point yet
    expect(sent).toEqual([]);
    c.pointerMove({ x: 0.3, y: 0.4 });
    c.pointerLeave();
    sent = [];
    use("spotlight", { spotlightSize: 2 });
    c.spotlightSettingsChanged();
    expect(sent).toEqual([["draw", '{"type":"spotlight","x":0.3,"y":0.4,"radius":0.2,"visible":true}']]);
    expect(stage.spotlight.opaque).toBe(false);
    expect(stage.spotlight.background).toContain("circle 384px at 30% 40%");
  });

  it("sends nothing on a settings change with another tool or without the layer", () => {
    use("spotlight");
    c.pointerMove({ x: 0.3, y: 0.4 });
    sent = [];
    use("pen");
    c.spotlightSettingsChanged();
    use("spotlight");
    stage.spotlightLayer = false;
    c.spotlightSettingsChanged();
    expect(sent).toEqual([]);
  });
});

describe("zoom", () => {
  it("a press zooms at the point, a release sends nothing, a double click withdraws it", () => {
    use("zoom");
    c.pointerDown({ x: 0.25, y: 0.75 });
    c.pointerUp();
    c.pointerMove({ x: 0.3, y: 0.3 });
    c.doubleClick();
    expect(sent).toEqual([
      ["draw", '{"type":"zoom","x":0.25,"y":0.75,"scale":2.5,"visible":true}'],
      ["draw", '{"type":"zoom","visible":false}'],
    ]);
    expect(c.drawing).toBe(false);
  });

  it("a double click with another tool sends nothing", () => {
    use("pen");
    c.doubleClick();
    expect(sent).toEqual([]);
  });
});

describe("throttle shared by every tool and both commands", () => {
  it("a cursor message holds back a spotlight move right after it", () => {
    c.pointerMove({ x: 0.1, y: 0.1 });
    use("spotlight");
    advance(20);
    c.pointerMove({ x: 0.2, y: 0.2 });
    advance(12);
    c.pointerMove({ x: 0.3, y: 0.3 });
    expect(sent.map((s) => s[0])).toEqual(["cursor"]);
    advance(1);
    expect(sent.map((s) => s[0])).toEqual(["cursor", "draw"]);
    expect(JSON.parse(sent[1][1] as string).x).toBe(0.3);
  });
});

describe("the last position of every gesture", () => {
  /** A fast drag from (0.1, 0.5) to (0.9, 0.3): one event every 4 ms, so most are held back. */
  function fastDrag() {
    c.pointerDown({ x: 0.1, y: 0.5 });
    for (let i = 1; i <= 50; i++) {
      advance(4);
      c.pointerMove(i === 50 ? { x: 0.9, y: 0.3 } : { x: 0.1 + i / 100, y: 0.5 });
    }
  }
  /** Gaps between the sends of the entries that match. */
  const gaps = (match: (s: Sent, i: number) => boolean) => {
    const at = sentAt.filter((_, i) => match(sent[i], i));
    return at.slice(1).map((t, i) => t - at[i]);
  };
  // (The eraser's press, not throttled, is the first of its erase messages.)
  /** Two moves 5 ms apart: the first is sent, the second held back. */
  const sentThenHeld = (first: StagePoint, second: StagePoint) => {
    c.pointerMove(first);
    advance(5);
    c.pointerMove(second);
  };
  /** A laser drag whose last move, to `last`, is held back. */
  const laserDragHeldAt = (last: StagePoint) => {
    c.pointerDown({ x: 0.1, y: 0.1 });
    advance(40);
    sentThenHeld({ x: 0.2, y: 0.2 }, last);
  };
  const isMove = (s: Sent, i: number) => i > 0 && s[0] === "draw" && ["move", "laserMove", "erase"].includes(JSON.parse(s[1]).action);

  it.each([
    ["laser", "laserMove", "laserEnd"],
    ["pen", "move", "end"],
    ["highlighter", "move", "end"],
    ["eraser", "erase", "end"],
  ] as const)("a fast %s drag sends its final point right before its end, and no faster than the throttle", (tool, move, end) => {
    use(tool);
    fastDrag(); // ends 31 ms after the last send: the final point is held back
    const before = sent.length;
    c.pointerUp();
    const last = drawn().slice(-2);
    expect(last[0]).toMatchObject({ action: move, x: 0.9, y: 0.3 });
    expect(last[1]).toEqual({ type: "draw", action: end });
    if (tool === "laser") expect(sent.slice(before)[1]).toEqual(["cursor", 0.9, 0.3, true]);
    // 200 ms of moves: sent at 4, 37, 70, ..., 169 ms, then the final point with the release.
    expect(gaps(isMove)).toEqual([33, 33, 33, 33, 33, 31]);
    // Nothing is left to go later.
    advance(100);
    expect(drawn().at(-1)).toEqual({ type: "draw", action: end });
  });

  it("a pen stroke that stops sends its held-back point when the throttle allows, before the release", () => {
    use("pen");
    c.pointerDown({ x: 0.1, y: 0.1 });
    advance(40);
    c.pointerMove({ x: 0.2, y: 0.1 }); // sent
    advance(5);
    c.pointerMove({ x: 0.3, y: 0.1 }); // held back, then replaced
    advance(5);
    c.pointerMove({ x: 0.4, y: 0.1 }); // held back
    expect(drawn().map((m) => m.x)).toEqual([0.1, 0.2]);
    advance(22);
    expect(drawn().map((m) => m.x)).toEqual([0.1, 0.2]);
    advance(1); // 33 ms after the last send
    expect(drawn().map((m) => m.x)).toEqual([0.1, 0.2, 0.4]);
    advance(500);
    c.pointerUp();
    expect(drawn().map((m) => m.action)).toEqual(["start", "move", "move", "end"]);
  });

  it.each([
    ["laser", (p: { x: number; y: number }) => ["cursor", p.x, p.y, true]],
    ["spotlight", (p: { x: number; y: number }) => ["draw", JSON.stringify({ type: "spotlight", ...p, radius: 0.12, visible: true })]],
  ] as const)("a pointer that stops with the %s reaches its resting point", (tool, message) => {
    use(tool);
    c.pointerMove({ x: 0.5, y: 0.5 });
    for (let i = 1; i <= 5; i++) {
      advance(3);
      c.pointerMove({ x: 0.5 + i / 100, y: 0.4 });
    }
    expect(sent).toEqual([message({ x: 0.5, y: 0.5 })]);
    advance(1000);
    expect(sent).toEqual([message({ x: 0.5, y: 0.5 }), message({ x: 0.55, y: 0.4 })]);
    expect(sentAt[1] - sentAt[0]).toBe(33);
  });

  it("leaving during a laser drag sends the trail's last point, then hides the cursor and ends", () => {
    laserDragHeldAt({ x: 0.99, y: 0.3 });
    sent = [];
    c.pointerLeave();
    advance(100);
    expect(sent).toEqual([
      ["draw", '{"type":"draw","action":"laserMove","x":0.99,"y":0.3}'],
      ["cursor", 0, 0, false],
      ["draw", '{"type":"draw","action":"laserEnd"}'],
    ]);
  });

  it("a held-back spotlight is not sent after the pointer left or the size changed", () => {
    use("spotlight");
    sentThenHeld({ x: 0.5, y: 0.5 }, { x: 0.6, y: 0.5 });
    c.pointerLeave();
    advance(100);
    sentThenHeld({ x: 0.3, y: 0.3 }, { x: 0.4, y: 0.4 });
    use("spotlight", { spotlightSize: 2 });
    c.spotlightSettingsChanged();
    advance(100);
    expect(drawn()).toEqual([
      { type: "spotlight", x: 0.5, y: 0.5, radius: 0.12, visible: true },
      { type: "spotlight", visible: false },
      { type: "spotlight", x: 0.3, y: 0.3, radius: 0.12, visible: true },
      { type: "spotlight", x: 0.4, y: 0.4, radius: 0.2, visible: true },
    ]);
  });

  it.each([
    ["another tool", "pen" as Tool],
    ["the overlay going off", null],
  ])("a held-back move of a tool left for %s is not sent", (_name, active) => {
    for (const tool of ["laser", "spotlight"] as const) {
      use(tool);
      advance(100);
      sentThenHeld({ x: 0.5, y: 0.5 }, { x: 0.6, y: 0.6 });
      if (active) use(active);
      c.toolChanged(active);
      advance(100);
    }
    expect(sent.map((s) => (s[0] === "cursor" ? s[1] : JSON.parse(s[1]).x))).toEqual([0.5, 0.5]);
  });

  it("a laser drag ended by another tool sends its last point but not its held-back cursor", () => {
    laserDragHeldAt({ x: 0.3, y: 0.3 });
    sent = [];
    use("pen");
    c.toolChanged("pen");
    advance(100);
    expect(sent).toEqual([
      ["draw", '{"type":"draw","action":"laserMove","x":0.3,"y":0.3}'],
      ["draw", '{"type":"draw","action":"laserEnd"}'],
    ]);
  });

  it("a held-back move is dropped when its tool is no longer in use by the time it would go", () => {
    sentThenHeld({ x: 0.5, y: 0.5 }, { x: 0.6, y: 0.6 });
    use("pen"); // the store has changed; the stage has not been told yet
    advance(100);
    expect(sent).toEqual([["cursor", 0.5, 0.5, true]]);
  });

  it("a stage that goes away sends nothing later", () => {
    sentThenHeld({ x: 0.5, y: 0.5 }, { x: 0.6, y: 0.6 });
    c.dispose();
    expect(stage.timers.size).toBe(0);
    advance(100);
    expect(sent).toHaveLength(1);
  });

  it("a timer that fires early by the clock waits for the rest of the interval", () => {
    sentThenHeld({ x: 0.5, y: 0.5 }, { x: 0.6, y: 0.6 });
    const [[, timer]] = [...stage.timers];
    stage.timers.clear();
    stage.clock += 20;
    timer.step();
    expect(sent).toHaveLength(1);
    advance(8);
    expect(sent).toEqual([
      ["cursor", 0.5, 0.5, true],
      ["cursor", 0.6, 0.6, true],
    ]);
    expect(sentAt[1] - sentAt[0]).toBe(33);
  });
});

describe("clearing", () => {
  it("wipes both canvases, empties the trail, stops the animation and sends nothing", () => {
    c.pointerDown({ x: 0, y: 0 });
    c.pointerMove({ x: 0.5, y: 0.5 });
    sent = [];
    c.clear();
    expect(stage.ink!.calls("clearRect")).toEqual([["clearRect", 0, 0, 1920, 1080]]);
    expect(stage.trail!.calls("clearRect")).toEqual([["clearRect", 0, 0, 1920, 1080]]);
    expect(c.trailLength).toBe(0);
    expect(c.trailAnimating).toBe(false);
    expect(sent).toEqual([]);
  });

  it("a highlighter stroke under way continues over the cleared canvas, not the old ink", () => {
    use("highlighter");
    c.pointerDown({ x: 0, y: 0 });
    c.clear();
    c.pointerMove({ x: 0.5, y: 0.5 });
    expect(stage.ink!.calls("putImageData")).toEqual([["putImageData", "snapshot-2"]]);
  });
});
