// The audience page over time: it reconnects to a restarted backend, backs off while the server is
// down, and fades the laser trail, the last two driven by the page's fake clock.
import { rm } from "node:fs/promises";
import { createServer } from "node:net";
import { dirname } from "node:path";
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Harness } from "./fixture";
import {
  activeSlide,
  canvasPixel,
  copyDeck,
  draw,
  invokeOk,
  launchBrowser,
  openAudience,
  paintedPixels,
  present,
  presentationState,
  styleOf,
  until,
} from "./audience-support";

let harness: Harness | undefined;
let browser: Browser;
let deckPath: string;
let port: number;

beforeAll(async () => {
  deckPath = await copyDeck("audience-active.html");
  harness = await Harness.start();
  ({ port } = await present(harness, deckPath));
  browser = await launchBrowser();
});

afterAll(async () => {
  await browser?.close();
  await harness?.close();
  if (deckPath) await rm(dirname(deckPath), { recursive: true, force: true });
});

/** A fresh context whose pages run on a fake clock, paused at 10 s. */
async function pausedClockContext(): Promise<BrowserContext> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  await context.clock.install({ time: 0 });
  await context.clock.pauseAt(10_000);
  return context;
}

async function freePort(): Promise<number> {
  const server = createServer();
  await new Promise<void>((ready) => server.listen(0, "127.0.0.1", ready));
  const { port: free } = server.address() as { port: number };
  await new Promise((done) => server.close(done));
  return free;
}

describe("a restarted backend", () => {
  it("is reconnected to, and the page is greeted with the current slide", async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const audience = await openAudience(context, port);
    await invokeOk(harness!, "navigate_slide", { index: 1 });
    await until(async () => (await activeSlide(audience.deck())) === 1, "slide 1");

    await harness!.close();
    await until(() => audience.log.sockets[0]!.closed, "the session to end");

    harness = await Harness.start();
    expect(await present(harness, deckPath, port)).toEqual({ port, slide_count: 4 });
    await invokeOk(harness, "navigate_slide", { index: 3 });

    // The first retry comes about a second after the close.
    await until(() => audience.log.sockets.length === 2 && audience.log.sockets[1]!.sent.length >= 2, "the new session");
    await until(async () => (await activeSlide(audience.deck())) === 3, "the current slide");
    const second = audience.log.sockets[1]!;
    expect(second.received[0]).toMatchObject({ type: "navigate" });
    expect(second.sent[0]).toEqual({ type: "slideCount", count: 4 });
    await expect.poll(() => presentationState(harness!)).toEqual({ current_slide: 3, slide_count: 4 });
    await context.close();
  });
});

describe("a server that is down", () => {
  it("is retried after 1, 2, 4, 8, 16 and then every 30 seconds, each plus the jitter", async () => {
    // The deck page as the server serves it, shown from a port where nothing listens.
    const page0 = await (await fetch(`http://localhost:${port}/`)).text();
    const downPort = await freePort();
    const context = await pausedClockContext();
    await context.addInitScript(() => {
      Math.random = () => 0.5; // a jitter of 250 ms
      const record = { attempts: [] as number[], closes: 0 };
      (window as unknown as { record: typeof record }).record = record;
      const Native = window.WebSocket;
      window.WebSocket = class extends Native {
        constructor(url: string | URL, protocols?: string | string[]) {
          super(url, protocols);
          record.attempts.push(Date.now());
          // Fires in the same dispatch as the page's own close handler, which plans the retry.
          this.addEventListener("close", () => record.closes++);
        }
      };
    });
    const page: Page = await context.newPage();
    await page.route(`http://localhost:${downPort}/**`, (route) =>
      new URL(route.request().url()).pathname === "/"
        ? route.fulfill({ contentType: "text/html; charset=utf-8", body: page0 })
        : route.fulfill({ status: 404, body: "" }),
    );
    await page.goto(`http://localhost:${downPort}/`);
    type Record = { attempts: number[]; closes: number };
    const record = () => page.evaluate(() => (window as unknown as { record: Record }).record);
    // Every attempt so far has been refused and its retry planned.
    const settled = async () => {
      const now = await record();
      return now.attempts.length > 0 && now.closes === now.attempts.length;
    };
    await until(settled, "the first attempt to fail");

    // The clock moves a quarter second at a time, and only once the last attempt has failed.
    for (let step = 0, seen = 1; step < 372 && seen < 8; step++) {
      await page.clock.runFor(250);
      const now = await record();
      if (now.closes !== now.attempts.length) await until(settled, "the attempt to fail");
      seen = now.attempts.length;
    }
    const times = (await record()).attempts;
    expect(times[0]).toBe(10_000);
    expect(times.slice(1).map((t, i) => t - times[i]!)).toEqual([1250, 2250, 4250, 8250, 16250, 30250, 30250]);
    await context.close();
  });
});

describe("the laser trail", () => {
  it("fades 2 s after the stroke ends and is cleared 1.5 s later; a new stroke before that keeps it", async () => {
    const context = await pausedClockContext();
    const audience = await openAudience(context, port);
    const deck = () => audience.deck();
    const laser = (action: string, x?: number, y?: number) => draw(harness!, { type: "draw", action, x, y });
    // Messages are handled in order: once the dot has moved, everything before it has been handled.
    let marker = 0;
    const handled = async () => {
      marker += 1;
      await invokeOk(harness!, "broadcast_cursor", { x: marker / 100, y: 0, visible: true });
      const left = async () => parseFloat((await styleOf(deck(), "laser-pointer", "left")) ?? "");
      await until(async () => Math.abs((await left()) - marker) < 1e-6, "the messages to be handled");
    };

    await laser("laserStart", 0.1, 0.5);
    await laser("laserMove", 0.3, 0.5);
    await laser("laserEnd");
    await handled();
    await expect.poll(() => canvasPixel(deck(), "laser-draw-canvas", 0.2, 0.5)).toEqual([255, 50, 50, 255]);

    await context.clock.runFor(1999);
    expect(await styleOf(deck(), "laser-draw-canvas", "opacity")).toBe("1");
    await context.clock.runFor(1);
    await expect.poll(() => styleOf(deck(), "laser-draw-canvas", "opacity")).toBe("0");
    await expect.poll(() => styleOf(deck(), "laser-draw-canvas", "transition")).toBe("opacity 1.5s ease-out");
    await expect.poll(() => paintedPixels(deck(), "laser-draw-canvas")).toBeGreaterThan(0);
    await context.clock.runFor(1500);
    await expect.poll(() => paintedPixels(deck(), "laser-draw-canvas")).toBe(0);
    await expect.poll(() => styleOf(deck(), "laser-draw-canvas", "opacity")).toBe("1");
    await expect.poll(() => styleOf(deck(), "laser-draw-canvas", "transition")).toBe("none");

    // A second stroke within 2 s of the end: the first trail stays, the new one joins it.
    await laser("laserStart", 0.1, 0.5);
    await laser("laserMove", 0.3, 0.5);
    await laser("laserEnd");
    await handled();
    await context.clock.runFor(1000);
    await laser("laserStart", 0.5, 0.6);
    await laser("laserMove", 0.7, 0.6);
    await handled();
    await context.clock.runFor(5000);
    expect(await styleOf(deck(), "laser-draw-canvas", "opacity")).toBe("1");
    await expect.poll(async () => (await canvasPixel(deck(), "laser-draw-canvas", 0.2, 0.5))![3]).toBe(255);
    await expect.poll(async () => (await canvasPixel(deck(), "laser-draw-canvas", 0.6, 0.6))![3]).toBe(255);

    await laser("laserEnd");
    await handled();
    await context.clock.runFor(3500);
    await expect.poll(() => paintedPixels(deck(), "laser-draw-canvas")).toBe(0);
    await context.close();
  });
});
