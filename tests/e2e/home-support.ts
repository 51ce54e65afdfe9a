/**
 * Shared steps of the home-screen end-to-end tests: deck texts and folders of decks, a loopback
 * web server that hands out decks and other pages for the URL box, and the few page steps every
 * flow takes (a sidebar view, the URL box, the library's rows in order, the guide out of the way).
 */
import { mkdir, rm, writeFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { expect } from "vitest";
import { freshFolder, type App } from "./fixture";

export { until } from "./present-support";

export interface DeckOptions {
  slides?: number;
  // The generator tag (`<meta name="generator" content="...">`); none when undefined.
  generator?: string;
  title?: string;
}

/** A small deck with `div` slides, one heading per slide. */
export function deckHtml({ slides = 3, generator, title = "Test deck" }: DeckOptions = {}): string {
  const meta = generator === undefined ? "" : `<meta name="generator" content="${generator}">\n`;
  const body = Array.from(
    { length: slides },
    (_, i) => `<div class="slide${i === 0 ? " active" : ""}"><h1>${title} ${i + 1}</h1></div>`,
  ).join("\n");
  return `<!DOCTYPE html>\n<html><head><meta charset="UTF-8">\n${meta}<title>${title}</title>\n<style>.slide{display:none}.slide.active{display:block}</style>\n</head><body>\n${body}\n</body></html>\n`;
}

/** An HTML page that is no deck: no slide markers, no generator tag. */
export const PLAIN_PAGE = `<!DOCTYPE html>\n<html><head><title>Notes</title></head><body><h1>Just a page</h1><p>No slides here.</p></body></html>\n`;

/** A page with the generator tag but no slide element: recognised, yet without slides. */
export const EMPTY_DECK = `<!DOCTYPE html>\n<html><head><meta name="generator" content="kestrova"></head><body><p>Nothing yet.</p></body></html>\n`;

const folders: string[] = [];

/** A fresh folder for decks (its name may carry blanks), removed by `removeDeckFolders`. */
export async function deckFolder(prefix: string, child?: string): Promise<string> {
  const root = await freshFolder(prefix);
  folders.push(root);
  if (child === undefined) return root;
  const folder = join(root, child);
  await mkdir(folder, { recursive: true });
  return folder;
}

/** Writes the files into the folder and answers their paths, in the order given. */
export async function writeDecks(folder: string, files: Record<string, string>): Promise<string[]> {
  const paths: string[] = [];
  for (const [name, text] of Object.entries(files)) {
    const path = join(folder, name);
    await writeFile(path, text);
    paths.push(path);
  }
  return paths;
}

export async function removeDeckFolders(): Promise<void> {
  for (const folder of folders.splice(0)) await rm(folder, { recursive: true, force: true });
}

export interface Served {
  status?: number;
  // No Content-Type header at all when null.
  type?: string | null;
  body: string;
  // Answers only once this has settled (while the test looks at what a pending download shows).
  heldUntil?: Promise<unknown>;
}

export interface WebServer {
  url: string;
  // Paths asked for, in order.
  requests: string[];
  close(): Promise<void>;
}

/** A web server on 127.0.0.1 answering each path (query included) of the table; others are 404. */
export async function serveWeb(routes: Record<string, Served>): Promise<WebServer> {
  const requests: string[] = [];
  const server: Server = createServer((request, response) => {
    const path = request.url ?? "/";
    requests.push(path);
    const route = routes[path];
    if (route === undefined) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    const type = route.type === undefined ? "text/html; charset=utf-8" : route.type;
    void (route.heldUntil ?? Promise.resolve()).then(() => {
      response.writeHead(route.status ?? 200, type === null ? {} : { "Content-Type": type });
      response.end(route.body);
    });
  });
  await new Promise<void>((ready) => server.listen(0, "127.0.0.1", ready));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

/** A button by its title (sidebar items, row actions, the header's toggle). */
export const titled = (app: App, title: string) => app.page.locator(`button[title="${title}"]`);

/** Opens a view of the home screen through its sidebar item. */
export async function showView(app: App, label: "Home" | "Slides" | "Skill Installer" | "Settings" | "Help"): Promise<void> {
  await titled(app, label).click();
}

export const searchBox = (app: App) => app.page.getByPlaceholder("Search slides...");
export const urlBox = (app: App) => app.page.getByPlaceholder("Paste a URL or file path to open...");
export const openButton = (app: App) => app.page.getByRole("button", { name: "Open", exact: true });

/** Types the text into the slides view's URL box and presses its "Open" button. */
export async function openFromUrlBox(app: App, text: string): Promise<void> {
  await showView(app, "Slides");
  await urlBox(app).fill(text);
  await openButton(app).click();
}

/** The names of the library's rows on screen, in their order: each row's first text that is not an icon. */
export function rowNames(app: App): Promise<string[]> {
  return app.page.locator("[data-slot=file-row]").evaluateAll((rows) =>
    rows.map((row) => {
      const walker = document.createTreeWalker(row, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        if (node.parentElement?.closest('[aria-hidden="true"]')) continue;
        const text = node.textContent?.trim() ?? "";
        if (text !== "") return text;
      }
      return "";
    }),
  );
}

/** The detail line of the row: what the row shows after its name, icons left out. */
export function rowDetail(app: App, name: string): Promise<string> {
  return row(app, name).evaluate((element) => {
    const texts: string[] = [];
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      if (node.parentElement?.closest('[aria-hidden="true"], button')) continue;
      const text = node.textContent?.trim() ?? "";
      if (text !== "") texts.push(text);
    }
    return texts.slice(1).join(" ");
  });
}

/** The row of the library showing that name (exactly one must be on screen). */
export const row = (app: App, name: string) =>
  app.page.locator("[data-slot=file-row]").filter({ has: app.page.getByText(name, { exact: true }) });

/** Dismisses the first-launch guide with "Skip" and waits until it is gone. */
export async function skipGuide(app: App): Promise<void> {
  const guide = app.page.getByRole("heading", { name: "Get Started", exact: true });
  await guide.waitFor();
  await app.page.getByRole("button", { name: "Skip", exact: true }).click();
  await guide.waitFor({ state: "detached" });
}

/** The help view is open on its "Unsupported HTML" tab and shows the text in its error box. */
export async function showsUnsupported(app: App, text: string | RegExp): Promise<void> {
  const page = app.page;
  await page.getByRole("heading", { name: "Help", exact: true }).waitFor();
  await expect.poll(() => page.getByRole("tab", { name: "Unsupported HTML" }).getAttribute("aria-selected")).toBe("true");
  await expect.poll(() => page.getByRole("tabpanel").getByText(text, { exact: true }).count()).toBe(1);
  expect(await page.getByText("Kestrova only supports presentations generated by compatible AI skills.").count()).toBe(0);
}

export interface PresentationState {
  isActive: boolean;
  slideCount: number;
  filePath: string | null;
  fileName: string | null;
}

export async function presentation(app: App): Promise<PresentationState> {
  return ((await app.storeState()) as { presentation: PresentationState }).presentation;
}

/** Waits for the presenter route showing that local file with the deck started. */
export async function reachesPresenter(app: App, file: string, slideCount: number): Promise<void> {
  await app.page.waitForURL((url) => url.pathname === "/present" && url.searchParams.get("file") === file);
  await app.page.getByRole("button", { name: "Back" }).waitFor();
  await expect.poll(() => presentation(app)).toMatchObject({ isActive: true, slideCount, filePath: file });
}

/** "Back" in the presenter, then waits for the home view's welcome. */
export async function backToHome(app: App): Promise<void> {
  await app.page.getByRole("button", { name: "Back" }).click();
  await app.page.waitForURL((url) => url.pathname === "/");
  await app.page.getByRole("heading", { name: "Welcome to Kestrova" }).waitFor();
}
