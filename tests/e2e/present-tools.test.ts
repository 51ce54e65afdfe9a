// The drawing tools on the stage: what each gesture draws there, which messages reach an
// audience page (recorded at that page, in the member order the presenter wrote them) and what
// the audience page draws from them; the shared throttle under a fake clock.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { App } from "./fixture";
import {
  activeSlide,
  canvasAlpha,
  closePresenting,
  moveTo,
  presentToAudience,
  stageFrame,
  until,
  type Audience,
  type Presenting,
} from "./present-support";

let app: App;
let deck: Presenting;
let audience: Audience;

const pause = (ms = 60) => app.page.waitForTimeout(ms);
const count = () => audience.messages.length;
const since = (n: number) => audience.messages.slice(n);
/** Messages of one type since the mark; the commands are separate calls and may arrive in any order. */
const sinceOf = (n: number, type: string) => since(n).filter((m) => m.type === type);
const keys = (m: Record<string, unknown>) => Object.keys(m);

/** The alpha of the stage's own canvas at a fraction of it. */
const stageAlpha = (slot: string, x: number, y: number) =>
  app.page.locator(`[data-slot=${slot}]`).evaluate(
    (c, [fx, fy]) => {
      const canvas = c as HTMLCanvasElement;
      return canvas.getContext("2d")!.getImageData(Math.floor(fx * canvas.width), Math.floor(fy * canvas.height), 1, 1).data[3];
    },
    [x, y] as const,
  );

/** A stroke through the points, one mouse event per point, each sent (spaced beyond the throttle). */
async function stroke(points: [number, number][]) {
  await moveTo(app.page, ...points[0]);
  await pause();
  await app.page.mouse.down();
  for (const p of points.slice(1)) {
    await pause();
    await moveTo(app.page, ...p);
  }
  await pause();
  await app.page.mouse.up();
}

beforeAll(async () => {
  ({ app, deck, audience } = await presentToAudience("present-basic.html"));
});

afterAll(() => closePresenting({ app, audience }));

describe("drawing tools", () => {
  it("a pen stroke is drawn on the stage and on the audience page", async () => {
    await app.page.keyboard.press("p");
    const from = count();
    await stroke([
      [0.2, 0.2],
      [0.3, 0.2],
      [0.4, 0.2],
    ]);
    await until(() => since(from).some((m) => m.action === "end"), "end");
    const sent = since(from);
    expect(sent.map((m) => m.action)).toEqual(["start", "move", "move", "end"]);
    expect(keys(sent[0])).toEqual(["type", "action", "color", "width", "opacity", "x", "y"]);
    expect(sent[0]).toMatchObject({ type: "draw", action: "start", color: "#ff0000", width: 0.003, opacity: 1 });
    expect(sent[0].x as number).toBeCloseTo(0.2, 2);
    expect(sent[0].y as number).toBeCloseTo(0.2, 2);
    expect(keys(sent[1])).toEqual(["type", "action", "x", "y"]);
    expect(sent[3]).toEqual({ type: "draw", action: "end" });
    await expect.poll(() => stageAlpha("ink-canvas", 0.35, 0.2)).toBe(255);
    await expect.poll(() => canvasAlpha(audience.deck(), "annotation-canvas", 0.35, 0.2)).toBe(255);
    await expect.poll(() => canvasAlpha(audience.deck(), "annotation-canvas", 0.35, 0.3)).toBe(0);
  });

  it("a highlighter stroke in the chosen colour does not darken where it crosses itself", async () => {
    const page = app.page;
    await page.keyboard.press("h");
    await page.locator('button[title="Color picker"]').click();
    await page.locator('[data-slot=color-popover] button[title="#22c55e"]').click();
    await page.keyboard.press("Escape");
    const from = count();
    await stroke([
      [0.3, 0.5],
      [0.6, 0.5],
      [0.6, 0.7],
      [0.45, 0.7],
      [0.45, 0.4],
    ]);
    await until(() => since(from).some((m) => m.action === "end"), "end");
    const sent = since(from);
    expect(sent.map((m) => m.action)).toEqual(["start", "move", "move", "move", "move", "end"]);
    expect(sent[0]).toMatchObject({ action: "start", color: "#22c55e", width: 0.02, opacity: 0.4 });
    for (const read of [
      (x: number, y: number) => stageAlpha("ink-canvas", x, y),
      (x: number, y: number) => canvasAlpha(audience.deck(), "annotation-canvas", x, y),
    ]) {
      // Only the last segment passes here: once it shows, the whole stroke is drawn.
      await expect.poll(() => read(0.45, 0.42)).toBeGreaterThan(90);
      const single = await read(0.52, 0.5);
      const crossing = await read(0.45, 0.5);
      expect(single).toBeGreaterThan(90);
      expect(single).toBeLessThan(115);
      expect(Math.abs(crossing - single)).toBeLessThanOrEqual(2);
    }
  });

  it("the eraser removes ink on both sides", async () => {
    await app.page.keyboard.press("e");
    const from = count();
    await stroke([[0.25, 0.2]]);
    await until(() => since(from).some((m) => m.action === "end"), "end");
    const sent = since(from);
    expect(sent.map((m) => m.action)).toEqual(["erase", "end"]);
    expect(keys(sent[0])).toEqual(["type", "action", "x", "y", "width"]);
    expect(sent[0].width).toBe(0.03);
    await expect.poll(() => stageAlpha("ink-canvas", 0.25, 0.2)).toBe(0);
    await expect.poll(() => canvasAlpha(audience.deck(), "annotation-canvas", 0.25, 0.2)).toBe(0);
    await expect.poll(() => canvasAlpha(audience.deck(), "annotation-canvas", 0.38, 0.2)).toBe(255);
  });

  it("the laser shows the cursor, draws a trail and ends it when the drag leaves the stage", async () => {
    const page = app.page;
    await page.keyboard.press("l");
    let from = count();
    await moveTo(page, 0.5, 0.3);
    await until(() => since(from).some((m) => m.type === "cursor"), "cursor");
    expect(since(from)).toEqual([{ type: "cursor", x: expect.any(Number), y: expect.any(Number), visible: true }]);
    await until(async () => (await audience.deck().evaluate(() => document.getElementById("laser-pointer")?.style.opacity)) === "1", "dot");

    from = count();
    await pause();
    await page.mouse.down();
    await pause();
    await moveTo(page, 0.6, 0.3);
    await pause();
    await moveTo(page, 0.7, 0.35);
    await until(
      () => since(from).filter((m) => m.action === "laserMove").length === 2 && sinceOf(from, "cursor").length === 2,
      "laser moves with their cursor",
    );
    const sent = sinceOf(from, "draw");
    expect(sent[0]).toMatchObject({ type: "draw", action: "laserStart" });
    expect(keys(sent[0])).toEqual(["type", "action", "x", "y"]);
    await expect.poll(() => stageAlpha("laser-trail-canvas", 0.55, 0.3)).toBeGreaterThan(0);
    await expect.poll(() => canvasAlpha(audience.deck(), "laser-draw-canvas", 0.55, 0.3)).toBeGreaterThan(0);

    // Out of the stage with the button still down.
    from = count();
    const box = (await page.locator("[data-slot=drawing-overlay]").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height + 40);
    await until(() => since(from).length >= 2, "leave messages");
    expect(since(from)).toEqual(expect.arrayContaining([{ type: "cursor", visible: false }, { type: "draw", action: "laserEnd" }]));
    await page.mouse.up();
    await until(async () => (await audience.deck().evaluate(() => document.getElementById("laser-pointer")!.style.opacity)) === "0", "dot hidden");
  });

  it("the spotlight follows the pointer, resizes at once and withdraws when the pointer leaves", async () => {
    const page = app.page;
    await page.keyboard.press("s");
    let from = count();
    await moveTo(page, 0.4, 0.5);
    await until(() => sinceOf(from, "spotlight").length > 0, "spotlight");
    expect(keys(sinceOf(from, "spotlight")[0])).toEqual(["type", "x", "y", "radius", "visible"]);
    expect(sinceOf(from, "spotlight")[0]).toMatchObject({ radius: 0.12, visible: true });
    const overlay = () =>
      audience.deck().evaluate(() => {
        const el = document.getElementById("spotlight-overlay")!;
        return { background: el.style.background, opacity: el.style.opacity };
      });
    await until(async () => (await overlay()).opacity === "1", "audience spotlight");
    await expect.poll(async () => (await overlay()).background).toContain("230.4");
    await expect.poll(() => page.locator("[data-slot=spotlight-layer]").evaluate((el) => (el as HTMLElement).style.background)).toContain("230.4");

    from = count();
    await page.keyboard.press("3");
    await until(() => sinceOf(from, "spotlight").length === 1, "resized spotlight");
    expect(sinceOf(from, "spotlight")[0]).toMatchObject({ type: "spotlight", radius: 0.2, visible: true });
    expect(sinceOf(from, "spotlight")[0].x as number).toBeCloseTo(0.4, 2);

    // Pressing sends nothing with the spotlight. (The browser may repeat the pointer's last move
    // after a layout change; such a move sends the spotlight where it already is.)
    // The withdrawal on leaving comes after them, so once it has arrived, so has whatever the press sent.
    from = count();
    await page.mouse.down();
    await page.mouse.up();
    const box = (await page.locator("[data-slot=drawing-overlay]").boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height + 40);
    await until(() => since(from).some((m) => m.visible === false), "spotlight withdrawn");
    expect(since(from).at(-1)).toEqual({ type: "spotlight", visible: false });
    for (const m of since(from).slice(0, -1)) expect(m).toMatchObject({ type: "spotlight", radius: 0.2, visible: true });
    await until(async () => (await overlay()).opacity === "0", "audience spotlight hidden");
    await page.keyboard.press("2");
  });

  it("zoom magnifies the audience's slide at the click and a double click removes it", async () => {
    const page = app.page;
    await page.keyboard.press("z");
    let from = count();
    const p = await (async () => {
      const box = (await page.locator("[data-slot=drawing-overlay]").boundingBox())!;
      return { x: box.x + box.width * 0.25, y: box.y + box.height * 0.75 };
    })();
    await page.mouse.click(p.x, p.y);
    // (Leaving the spotlight for the zoom withdrew the spotlight first.)
    await until(() => sinceOf(from, "zoom").length === 1, "zoom");
    expect(keys(sinceOf(from, "zoom")[0])).toEqual(["type", "x", "y", "scale", "visible"]);
    expect(sinceOf(from, "zoom")[0]).toMatchObject({ type: "zoom", scale: 2.5, visible: true });
    const transform = () => audience.deck().evaluate(() => (document.querySelector(".slide.active") as HTMLElement).style.transform);
    await until(async () => (await transform()) === "scale(2.5)", "audience zoomed");

    await pause(600);
    from = count();
    await page.mouse.dblclick(p.x, p.y);
    await until(() => since(from).some((m) => m.visible === false), "zoom withdrawn");
    expect(since(from).at(-1)).toEqual({ type: "zoom", visible: false });
    await until(async () => (await transform()) === "", "audience unzoomed");
    await page.keyboard.press("z");
    await expect.poll(async () => ((await app.storeState()) as { laserPointerEnabled: boolean }).laserPointerEnabled).toBe(false);
  });

  it("a slide change clears the stage's ink without sending a clear", async () => {
    const page = app.page;
    await page.keyboard.press("p");
    await stroke([
      [0.2, 0.8],
      [0.4, 0.8],
    ]);
    await expect.poll(() => stageAlpha("ink-canvas", 0.3, 0.8)).toBeGreaterThan(100);
    const clears = audience.draws("clear").length;
    await page.keyboard.press("ArrowRight");
    const stage = await stageFrame(page, deck.port);
    await until(async () => (await activeSlide(stage)) === 1, "slide 2");
    await until(async () => (await stageAlpha("ink-canvas", 0.3, 0.8)) === 0, "stage ink cleared");
    await until(async () => (await canvasAlpha(audience.deck(), "annotation-canvas", 0.3, 0.8)) === 0, "audience ink cleared");
    expect(audience.draws("clear")).toHaveLength(clears);
    await page.keyboard.press("Home");
  });

  it("the clear button clears both sides", async () => {
    const page = app.page;
    await stroke([
      [0.2, 0.8],
      [0.4, 0.8],
    ]);
    await until(async () => (await canvasAlpha(audience.deck(), "annotation-canvas", 0.3, 0.8)) > 100, "audience ink");
    await page.locator('button[title="Clear annotations (C)"]').click();
    await until(() => audience.draws("clear").length > 0, "clear");
    await expect.poll(() => stageAlpha("ink-canvas", 0.3, 0.8)).toBe(0);
    await until(async () => (await canvasAlpha(audience.deck(), "annotation-canvas", 0.3, 0.8)) === 0, "audience cleared");
  });
});

describe("throttle under a fake clock", () => {
  // Runs last: the presenter's clock stays fake from here on.
  beforeAll(async () => {
    // Later than the real time of the messages sent so far.
    const later = Date.now() + 3_600_000;
    await app.page.clock.install({ time: later });
    await app.page.clock.pauseAt(later + 60_000);
  });

  /** Where every fast drag ends: its last event jumps there, right before the release. */
  const FINAL = { x: 0.9, y: 0.3 };
  const atFinal = (m: Record<string, unknown>) =>
    Math.abs((m.x as number) - FINAL.x) < 0.005 && Math.abs((m.y as number) - FINAL.y) < 0.005;

  /** A drag of `moves` mouse events, one every `stepMs` of the fake clock, ending at `FINAL`. */
  async function fastDrag(moves: number, stepMs: number) {
    const page = app.page;
    const box = (await page.locator("[data-slot=drawing-overlay]").boundingBox())!;
    await page.mouse.move(box.x + box.width * 0.1, box.y + box.height * 0.5);
    await page.clock.runFor(1000);
    await page.mouse.down();
    for (let i = 1; i <= moves; i++) {
      await page.clock.runFor(stepMs);
      const [x, y] = i === moves ? [FINAL.x, FINAL.y] : [0.1 + (0.7 * i) / moves, 0.5 + 0.1 * Math.sin(i / 10)];
      await page.mouse.move(box.x + box.width * x, box.y + box.height * y);
    }
    await page.mouse.up();
  }

  it("sends at most one pen move per 33 ms during a fast drag, and its final point with the release", async () => {
    await app.page.keyboard.press("p");
    const from = count();
    await fastDrag(125, 4); // half a second at 250 events a second
    await until(() => since(from).some((m) => m.action === "end"), "end");
    // The draws are separate calls, so a move may arrive after the end.
    await until(() => since(from).filter((m) => m.action === "move").length >= 17, "17 moves");
    // Sent at 4, 37, 70, ..., 499 ms (the newest move held back, 33 ms after each send): 16
    // moves, about 30 a second; then the final point, held back, with the release.
    const moves = since(from).filter((m) => m.action === "move");
    expect(moves).toHaveLength(17);
    expect(moves.filter(atFinal)).toHaveLength(1);
    expect(since(from).filter((m) => m.action === "start")).toHaveLength(1);
  });

  it("throttles laserMove and the cursor together, and the audience's dot rests where the drag ended", async () => {
    await app.page.keyboard.press("l");
    const from = count();
    await fastDrag(50, 10); // half a second at 100 events a second
    await until(() => since(from).some((m) => m.action === "laserEnd"), "laserEnd");
    const cursors = () => since(from).filter((m) => m.type === "cursor" && m.visible === true);
    await until(
      () => since(from).filter((m) => m.action === "laserMove").length >= 16 && cursors().length >= 17,
      "16 laser moves and 17 cursors",
    );
    // Sent at 10, 43, 76, ..., 472 ms: 15 of each; then the final point with the release. One
    // cursor more, where the pointer rested before the press: held back at first (it came within
    // 33 ms of the pen's last move), it went once the throttle allowed.
    expect(since(from).filter((m) => m.action === "laserMove")).toHaveLength(16);
    expect(cursors()).toHaveLength(17);
    expect(cursors().filter((m) => Math.abs((m.x as number) - 0.1) < 0.005 && Math.abs((m.y as number) - 0.5) < 0.005)).toHaveLength(1);
    expect(since(from).filter((m) => m.action === "laserMove" && atFinal(m))).toHaveLength(1);
    expect(cursors().filter(atFinal)).toHaveLength(1);
    const dot = () =>
      audience.deck().evaluate(() => {
        const style = document.getElementById("laser-pointer")!.style;
        return [parseFloat(style.left), parseFloat(style.top)];
      });
    await until(async () => {
      const [left, top] = await dot();
      return Math.abs(left - FINAL.x * 100) < 0.5 && Math.abs(top - FINAL.y * 100) < 0.5;
    }, "the audience's dot at the drag's end");
  });

  it("an eraser press is sent within 33 ms of the last message and does not reset the throttle", async () => {
    const page = app.page;
    await page.keyboard.press("e");
    await page.clock.runFor(1000);
    const from = count();
    await moveTo(page, 0.5, 0.5);
    await page.mouse.down(); // erase, not throttled
    await page.clock.runFor(4);
    await moveTo(page, 0.52, 0.5); // throttled, passes
    await page.clock.runFor(5);
    await page.mouse.up(); // end
    await page.clock.runFor(5);
    await page.mouse.down(); // erase, not throttled, although 10 ms after the last
    await page.clock.runFor(5);
    await moveTo(page, 0.54, 0.5); // 15 ms after the throttled one: held back
    await page.mouse.up(); // the held-back erase, then end
    await until(() => since(from).filter((m) => m.action === "end").length === 2, "ends");
    await until(() => since(from).filter((m) => m.action === "erase").length >= 4, "four erases");
    const erases = since(from).filter((m) => m.action === "erase");
    expect(erases).toHaveLength(4);
    expect(erases.filter((m) => Math.abs((m.x as number) - 0.54) < 0.005)).toHaveLength(1);
  });
});
