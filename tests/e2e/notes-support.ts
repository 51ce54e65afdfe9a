/**
 * Shared steps of the speaker-notes end-to-end tests: a deck copied to a fresh folder and
 * presented, the deck's notes file in the harness's data folder, and the editor and viewer.
 */
import { createHash } from "node:crypto";
import { copyFile, mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { freshFolder, REPO_ROOT, WORK_DIR, type App } from "./fixture";
import { DECKS, goTo, stageFrame, until } from "./present-support";

export const SAMPLE_DECK = join(REPO_ROOT, "samples", "introducing-kestrova.html");

const copies: string[] = [];

/** A copy of a deck (a path) in a fresh folder. */
export async function copyOf(source: string, name = "talk.html"): Promise<string> {
  const folder = await freshFolder("notes-deck");
  copies.push(folder);
  const path = join(folder, name);
  await copyFile(source, path);
  return path;
}

/** Removes the folders of the copies made so far. */
export async function removeCopies(): Promise<void> {
  for (const folder of copies.splice(0)) await rm(folder, { recursive: true, force: true });
}

export const fixtureDeck = (name: string) => join(DECKS, name);

/** Starts the deck from the page's store, as the home screen does, and opens the presenter on it. */
export async function present(app: App, deckPath: string): Promise<void> {
  await app.open("/");
  const started = await app.callStore("startPresentation", deckPath);
  if (!started.ok) throw new Error(`startPresentation failed: ${JSON.stringify(started.value)}`);
  await goTo(app, `/present?file=${encodeURIComponent(deckPath)}`);
  const state = (await app.storeState()) as { presentation: { port: number } };
  await stageFrame(app.page, state.presentation.port);
}

export async function currentSlide(app: App): Promise<number> {
  return ((await app.storeState()) as { presentation: { currentSlide: number } }).presentation.currentSlide;
}

export async function showSlide(app: App, slide: number): Promise<void> {
  await app.callStore("navigateSlide", slide);
  await until(async () => (await currentSlide(app)) === slide, `slide ${slide}`);
}

/** The deck's notes file in the data folder. */
export function notesFilePath(app: App, deckPath: string): string {
  return join(app.home, ".kestrova", "notes", `${createHash("sha256").update(deckPath).digest("hex")}.json`);
}

/** The stored notes of the deck, or null while it has no notes file. */
export async function storedNotes(app: App, deckPath: string): Promise<Record<string, string> | null> {
  const text = await readFile(notesFilePath(app, deckPath), "utf8").catch(() => null);
  return text === null ? null : ((JSON.parse(text) as { slides: Record<string, string> }).slides);
}

/** Writes the deck's notes file directly, as the storage would. */
export async function writeNotes(app: App, deckPath: string, slides: Record<string, string>): Promise<void> {
  await mkdir(join(app.home, ".kestrova", "notes"), { recursive: true });
  await writeFile(notesFilePath(app, deckPath), JSON.stringify({ file_path: deckPath, slides }, null, 2));
}

/** The texts of the text nodes of an editor document, in order. */
export function docTexts(note: string | undefined): string[] {
  const texts: string[] = [];
  const walk = (node: { text?: string; content?: unknown[] }) => {
    if (typeof node.text === "string") texts.push(node.text);
    for (const child of node.content ?? []) walk(child as { text?: string; content?: unknown[] });
  };
  if (note !== undefined) walk(JSON.parse(note) as { content?: unknown[] });
  return texts;
}

export const editorContent = (page: Page) => page.locator("[data-slot=notes-editor-content]");
export const viewer = (page: Page) => page.locator("[data-slot=floating-notes-viewer]");

export async function screenshot(page: Page, name: string): Promise<void> {
  const artifacts = join(WORK_DIR, "artifacts");
  await mkdir(artifacts, { recursive: true });
  await page.screenshot({ path: join(artifacts, name) });
}
