/**
 * Shared steps of the audience tests: a fixture deck copied to a fresh folder and presented by the
 * real backend in the harness, and audience pages in Chromium that record what their deck page
 * sends and receives on its WebSocket session.
 */
import { copyFile } from "node:fs/promises";
import { join } from "node:path";
import { chromium, type Browser, type BrowserContext, type Frame, type Page } from "playwright-core";
import { CHROMIUM_ARGS, CHROMIUM_PATH, freshFolder, REPO_ROOT, type Harness } from "./fixture";

export const DECKS = join(REPO_ROOT, "tests", "fixtures", "decks");

export async function copyDeck(name: string, folder?: string): Promise<string> {
  const target = folder ?? (await freshFolder("audience-deck"));
  const path = join(target, name);
  await copyFile(join(DECKS, name), path);
  return path;
}

export async function invokeOk(harness: Harness, cmd: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const reply = await harness.invoke(cmd, args);
  if (!reply.ok) throw new Error(`${cmd} failed: ${JSON.stringify(reply.value)}`);
  return reply.value;
}

/** Starts the deck; port 0 lets the system choose one. */
export async function present(harness: Harness, deckPath: string, port = 0): Promise<{ port: number; slide_count: number }> {
  return (await invokeOk(harness, "start_presentation", { filePath: deckPath, port })) as { port: number; slide_count: number };
}

export async function presentationState(harness: Harness): Promise<{ current_slide: number; slide_count: number }> {
  return (await invokeOk(harness, "get_presentation_state")) as { current_slide: number; slide_count: number };
}

export function draw(harness: Harness, message: Record<string, unknown>): Promise<unknown> {
  return invokeOk(harness, "broadcast_draw", { msg: JSON.stringify(message) });
}

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS });
}

/** Waits until `check` holds, polling every 25 ms for up to 30 s. */
export async function until(check: () => boolean | Promise<boolean>, what: string): Promise<void> {
  for (const end = Date.now() + 30_000; ; await new Promise((r) => setTimeout(r, 25))) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
  }
}

export interface SessionLog {
  /** One entry per WebSocket the deck page opened, in order. */
  sockets: { received: Record<string, unknown>[]; sent: Record<string, unknown>[]; closed: boolean }[];
  received(): Record<string, unknown>[];
  sent(): Record<string, unknown>[];
}

/** Records every session frame of the page's WebSockets. */
export function recordSessions(page: Page): SessionLog {
  const log: SessionLog = {
    sockets: [],
    received: () => log.sockets.flatMap((s) => s.received),
    sent: () => log.sockets.flatMap((s) => s.sent),
  };
  page.on("websocket", (ws) => {
    const socket = { received: [] as Record<string, unknown>[], sent: [] as Record<string, unknown>[], closed: false };
    log.sockets.push(socket);
    ws.on("framereceived", ({ payload }) => {
      if (typeof payload === "string") socket.received.push(JSON.parse(payload) as Record<string, unknown>);
    });
    ws.on("framesent", ({ payload }) => {
      if (typeof payload === "string") socket.sent.push(JSON.parse(payload) as Record<string, unknown>);
    });
    ws.on("close", () => {
      socket.closed = true;
    });
  });
  return log;
}

export interface AudiencePage {
  page: Page;
  log: SessionLog;
  /** The deck page inside the wrapper's frame (found anew: a reload replaces it). */
  deck(): Frame;
}

export function deckFrame(page: Page, port: number): Frame {
  const frame = page.frames().find((f) => f !== page.mainFrame() && f.url() === `http://localhost:${port}/`);
  if (!frame) throw new Error("no deck frame in the audience page");
  return frame;
}

/** Opens the wrapper page in a new page of the context and waits for the session's greeting. */
export async function openAudience(context: BrowserContext, port: number): Promise<AudiencePage> {
  const page = await context.newPage();
  const log = recordSessions(page);
  await page.goto(`http://localhost:${port}/audience`);
  await until(() => log.received().some((m) => m.type === "navigate"), "the greeting of the audience page");
  // The viewport report is the page's last frame of its opening.
  await until(() => log.sent().some((m) => m.type === "viewport"), "the audience page's reports");
  return { page, log, deck: () => deckFrame(page, port) };
}

/** The index of the slide that carries "active", or -1. */
export function activeSlide(frame: Frame): Promise<number> {
  return frame.evaluate(() => [...document.querySelectorAll(".slide")].findIndex((s) => s.classList.contains("active")));
}

/** RGBA of the canvas pixel at a fraction of its size; null when the canvas does not exist. */
export function canvasPixel(frame: Frame, id: string, x: number, y: number): Promise<number[] | null> {
  return frame.evaluate(
    ([canvasId, fx, fy]) => {
      const c = document.getElementById(canvasId as string) as HTMLCanvasElement | null;
      if (!c) return null;
      const data = c.getContext("2d")!.getImageData(Math.floor((fx as number) * c.width), Math.floor((fy as number) * c.height), 1, 1).data;
      return [...data];
    },
    [id, x, y] as const,
  );
}

/** How many pixels of the canvas are not fully transparent. */
export function paintedPixels(frame: Frame, id: string): Promise<number> {
  return frame.evaluate((canvasId) => {
    const c = document.getElementById(canvasId) as HTMLCanvasElement | null;
    if (!c) return 0;
    const data = c.getContext("2d")!.getImageData(0, 0, c.width, c.height).data;
    let n = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) n++;
    return n;
  }, id);
}

/** An inline style property of the element with that id, or null when it does not exist. */
export function styleOf(frame: Frame, id: string, property: string): Promise<string | null> {
  return frame.evaluate(
    ([elementId, name]) => document.getElementById(elementId)?.style.getPropertyValue(name) ?? null,
    [id, property] as const,
  );
}

/** A 1 x 1 PNG. */
export const PNG_BYTES = Buffer.from(
  "89504e470d0a1a0a0000000d4948445200000001000000010806000000" +
    "1f15c4890000000d49444154789c63f8cfc0f01f0005000201ffa3b5d6d30000000049454e44ae426082",
  "hex",
);

/** Stores an image for the slot through the server's upload route, as the presenter view does. */
export async function uploadImage(port: number, slot: string, fileName = `${slot}.png`): Promise<string> {
  const form = new FormData();
  form.append("slot", slot);
  form.append("file", new Blob([PNG_BYTES], { type: "image/png" }), fileName);
  const response = await fetch(`http://localhost:${port}/upload-image`, { method: "POST", body: form });
  const text = await response.text();
  if (response.status !== 200) throw new Error(`upload failed: ${response.status} ${text}`);
  return (JSON.parse(text) as { path: string }).path;
}
