/**
 * Shared steps of the presenter-view end-to-end tests: a fixture deck copied to a fresh folder
 * and started, the presenter view opened on it, and an audience page in a browser of its own
 * (so a fake clock in the presenter's browser never reaches it) that records every session
 * message it receives.
 */
import { copyFile, rm } from "node:fs/promises";
import { join } from "node:path";
import { chromium, type Browser, type Frame, type Page } from "playwright-core";
import { CHROMIUM_ARGS, CHROMIUM_PATH, freshFolder, launchApp, REPO_ROOT, type App } from "./fixture";

export const DECKS = join(REPO_ROOT, "tests", "fixtures", "decks");

const deckFolders: string[] = [];

/** A copy of the fixture deck in a fresh folder (uploads write an "assets" folder beside it). */
export async function copyDeck(name: string): Promise<string> {
  const folder = await freshFolder("present-deck");
  deckFolders.push(folder);
  const path = join(folder, name);
  await copyFile(join(DECKS, name), path);
  return path;
}

/** Removes the folders of the deck copies made so far. */
export async function removeDeckCopies(): Promise<void> {
  for (const folder of deckFolders.splice(0)) await rm(folder, { recursive: true, force: true });
}

export interface Presenting {
  deckPath: string;
  port: number;
  slideCount: number;
}

/** Navigates within the interface, as its own links do (no reload, so the store is kept). */
export async function goTo(app: App, route: string): Promise<void> {
  await app.page.evaluate((url) => {
    history.pushState(null, "", url);
    dispatchEvent(new PopStateEvent("popstate", { state: null }));
  }, route);
}

/**
 * Starts a copy of the deck from the page's store, as the home screen does, then goes to
 * "/present" for it, one history step after the home route.
 */
export async function presentDeck(app: App, deckName: string): Promise<Presenting> {
  const deckPath = await copyDeck(deckName);
  await app.open("/");
  const started = await app.callStore("startPresentation", deckPath);
  if (!started.ok) throw new Error(`startPresentation failed: ${JSON.stringify(started.value)}`);
  const state = (await app.storeState()) as { presentation: { port: number; slideCount: number } };
  await goTo(app, `/present?file=${encodeURIComponent(deckPath)}&port=${state.presentation.port}`);
  await stageFrame(app.page, state.presentation.port);
  return { deckPath, port: state.presentation.port, slideCount: state.presentation.slideCount };
}

/** The deck page inside the stage, once it has loaded from the running server. */
export async function stageFrame(page: Page, port: number): Promise<Frame> {
  const prefix = `http://localhost:${port}/?preview=true`;
  let loaded: Frame | undefined;
  await until(async () => {
    const frame = page.frames().find((f) => f.url().startsWith(prefix));
    if (frame && (await frame.evaluate(() => document.readyState).catch(() => "")) === "complete") loaded = frame;
    return loaded !== undefined;
  }, "the stage frame's deck page to load");
  return loaded!;
}

/** The index of the slide the page shows ("active" slide). */
export function activeSlide(frame: Frame): Promise<number> {
  return frame.evaluate(() => [...document.querySelectorAll(".slide")].findIndex((s) => s.classList.contains("active")));
}

export interface Audience {
  page: Page;
  /** Session messages received by the deck page, parsed, in arrival order. */
  messages: Record<string, unknown>[];
  deck(): Frame;
  draws(action?: string): Record<string, unknown>[];
  ofType(type: string): Record<string, unknown>[];
  close(): Promise<void>;
}

export async function openAudience(port: number): Promise<Audience> {
  const browser: Browser = await chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS });
  const page = await browser.newPage({ viewport: { width: 960, height: 540 } });
  const messages: Record<string, unknown>[] = [];
  page.on("websocket", (ws) => {
    ws.on("framereceived", ({ payload }) => {
      if (typeof payload === "string") messages.push(JSON.parse(payload) as Record<string, unknown>);
    });
  });
  await page.goto(`http://localhost:${port}/audience`);
  const deck = () => {
    const frame = page.frames().find((f) => f !== page.mainFrame() && f.url().startsWith(`http://localhost:${port}/`));
    if (!frame) throw new Error("no deck frame in the audience page");
    return frame;
  };
  // Connected once the greeting "navigate" has arrived.
  await until(() => messages.some((m) => m.type === "navigate"), "the audience page's session greeting");
  return {
    page,
    messages,
    deck,
    ofType: (type) => messages.filter((m) => m.type === type),
    draws: (action) => messages.filter((m) => m.type === "draw" && (action === undefined || m.action === action)),
    close: () => browser.close(),
  };
}

export interface PresentingToAudience {
  app: App;
  deck: Presenting;
  audience: Audience;
}

/**
 * The app presenting a copy of the deck with an audience page connected to it, and the focus in
 * the presenter's page (so that the tools' keys reach it). What it opened is closed again when a
 * step fails.
 */
export async function presentToAudience(deckName: string): Promise<PresentingToAudience> {
  const app = await launchApp();
  let audience: Audience | undefined;
  try {
    const deck = await presentDeck(app, deckName);
    audience = await openAudience(deck.port);
    await app.page.locator("body").click({ position: { x: 5, y: 5 } });
    return { app, deck, audience };
  } catch (error) {
    await closePresenting({ app, audience });
    throw error;
  }
}

/** Closes the audience page and the app (either may be missing) and removes the deck copies. */
export async function closePresenting(opened: { app?: App; audience?: Audience }): Promise<void> {
  await opened.audience?.close();
  await opened.app?.close();
  await removeDeckCopies();
}

/** Waits until `check` holds, polling every 25 ms for up to 30 s. */
export async function until(check: () => boolean | Promise<boolean>, what: string): Promise<void> {
  for (const end = Date.now() + 30_000; ; await new Promise((r) => setTimeout(r, 25))) {
    if (await check()) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
  }
}

/** The on-screen box of the drawing overlay, and a point in it given as fractions. */
export async function overlayPoint(page: Page, x: number, y: number): Promise<{ x: number; y: number }> {
  const box = await page.locator("[data-slot=drawing-overlay]").boundingBox();
  if (!box) throw new Error("no drawing overlay");
  return { x: box.x + box.width * x, y: box.y + box.height * y };
}

/** Moves the mouse onto a fraction of the stage. */
export async function moveTo(page: Page, x: number, y: number): Promise<void> {
  const p = await overlayPoint(page, x, y);
  await page.mouse.move(p.x, p.y);
}

/** The alpha of the pixel at a fraction of the canvas with that id in the frame. */
export function canvasAlpha(frame: Frame, id: string, x: number, y: number): Promise<number> {
  return frame.evaluate(
    ([canvasId, fx, fy]) => {
      const c = document.getElementById(canvasId as string) as HTMLCanvasElement | null;
      if (!c) return -1;
      const ctx = c.getContext("2d")!;
      return ctx.getImageData(Math.floor((fx as number) * c.width), Math.floor((fy as number) * c.height), 1, 1).data[3];
    },
    [id, x, y] as const,
  );
}

/** A 1 x 1 PNG. */
export const PNG_BYTES = Buffer.from(
  "89504e470d0a1a0a0000000d4948445200000001000000010806000000" +
    "1f15c4890000000d49444154789c63f8cfc0f01f0005000201ffa3b5d6d30000000049454e44ae426082",
  "hex",
);
