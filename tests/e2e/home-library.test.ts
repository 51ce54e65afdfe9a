// The library on the home screen: dropped files, deleting from disk, watched folders in the
// settings view, and the slides view's search key, search and pager.
import { existsSync } from "node:fs";
import { join } from "node:path";
import type { Dialog } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import {
  deckFolder,
  deckHtml,
  EMPTY_DECK,
  PLAIN_PAGE,
  removeDeckFolders,
  row,
  rowDetail,
  rowNames,
  searchBox,
  showsUnsupported,
  showView,
  skipGuide,
  titled,
  writeDecks,
} from "./home-support";

let app: App;
let drops: string;

const recentPaths = async () => ((await app.invoke("get_recent_files")).value as { path: string }[]).map((f) => f.path);
const drop = (paths: string[]) => app.deliver("kestrova://drag-drop", { type: "drop", paths });
const slidesHeading = () => app.page.getByRole("heading", { name: "Slides", exact: true });
const focusedPlaceholder = () => app.page.evaluate(() => document.activeElement?.getAttribute("placeholder") ?? null);

beforeAll(async () => {
  drops = await deckFolder("home-drops");
  await writeDecks(drops, {
    "good.html": deckHtml({ slides: 3 }),
    "second.html": deckHtml({ slides: 2 }),
    "notes.html": PLAIN_PAGE,
    "empty.htm": EMPTY_DECK,
    "SHOUT.HTML": deckHtml({ slides: 2 }),
    "readme.txt": "not a deck",
    "later.htm": deckHtml({ slides: 5 }),
  });
  app = await launchApp();
  await skipGuide(app);
});

afterAll(async () => {
  await app?.close();
  await removeDeckFolders();
});

describe("dropped files", () => {
  it("shows why a dropped file is not a deck on Unsupported HTML and adds nothing", async () => {
    for (const [name, error] of [
      ["notes.html", "Not a supported slide format."],
      ["empty.htm", "No slides found in presentation."],
      ["missing.html", "File not found"],
    ] as const) {
      await showView(app, "Slides");
      await drop([join(drops, name)]);
      await showsUnsupported(app, error);
    }
    expect(await recentPaths()).toEqual([]);
  });

  it("imports the first deck of a drop into the list in place; a drop of only .HTML does nothing", async () => {
    await showView(app, "Slides");
    await app.deliver("kestrova://drag-drop", { type: "enter", paths: [join(drops, "good.html")] });
    await expect.poll(() => app.page.getByRole("button", { name: /Drop an HTML file/ }).getAttribute("data-dragging")).toBe("true");
    await drop([join(drops, "readme.txt"), join(drops, "good.html"), join(drops, "second.html")]);
    await row(app, "good.html").waitFor();
    await expect.poll(() => app.page.getByRole("button", { name: /Drop an HTML file/ }).getAttribute("data-dragging")).toBe("false");
    await expect.poll(() => slidesHeading().isVisible()).toBe(true);
    await expect.poll(() => recentPaths()).toEqual([join(drops, "good.html")]);

    // Drops are handled in order: the .HTML one is skipped, the .htm one after it arrives.
    await drop([join(drops, "SHOUT.HTML")]);
    await drop([join(drops, "later.htm")]);
    await row(app, "later.htm").waitFor();
    await expect.poll(() => recentPaths()).toEqual([join(drops, "later.htm"), join(drops, "good.html")]);
    // Every drop before it has been handled by now: only the first deck of the first one was added.
    expect((await rowNames(app)).includes("second.html")).toBe(false);
    await expect.poll(() => slidesHeading().isVisible()).toBe(true);
  });

  it("imports a drop in any view without leaving it", async () => {
    await showView(app, "Settings");
    await drop([join(drops, "second.html")]);
    await expect.poll(recentPaths).toContain(join(drops, "second.html"));
    await expect.poll(() => app.page.getByRole("heading", { name: "Settings", exact: true }).isVisible()).toBe(true);
  });
});

describe("delete from disk", () => {
  it("asks first: dismissing keeps file and row, accepting removes both", async () => {
    const path = join(drops, "good.html");
    await showView(app, "Slides");
    const questions: string[] = [];
    let accept = false;
    const answer = async (dialog: Dialog) => {
      questions.push(`${dialog.type()}: ${dialog.message()}`);
      await (accept ? dialog.accept() : dialog.dismiss());
    };
    app.page.on("dialog", answer);
    try {
      await row(app, "good.html").hover();
      await app.page.locator('button[title="Delete file"]:visible').click();
      await expect.poll(() => questions.length).toBe(1);
      expect(questions[0]).toBe('confirm: Delete "good.html" from disk? This cannot be undone.');
      // Once the page has run on past its question, a deletion it asked for would reach the
      // backend's command queue before this listing.
      await caughtUp(app.page);
      expect(await recentPaths()).toContain(path);
      expect(existsSync(path)).toBe(true);
      expect(await row(app, "good.html").count()).toBe(1);

      accept = true;
      await row(app, "good.html").hover();
      await app.page.locator('button[title="Delete file"]:visible').click();
      await row(app, "good.html").waitFor({ state: "detached" });
      expect(questions).toHaveLength(2);
      await expect.poll(() => existsSync(path)).toBe(false);
      await expect.poll(async () => (await recentPaths()).includes(path)).toBe(false);
    } finally {
      app.page.off("dialog", answer);
    }
  });
});

describe("watched folders", () => {
  let picked: string;
  let typed: string;

  beforeAll(async () => {
    picked = await deckFolder("home-watched", "picked decks");
    typed = await deckFolder("home-typed");
    await writeDecks(picked, { "alpha.html": deckHtml({ slides: 2 }), "beta.htm": deckHtml({ slides: 2 }), "skip.txt": "x" });
    await writeDecks(typed, { "gamma.html": deckHtml({ slides: 2 }) });
  });

  const folderRow = (text: string) =>
    app.page
      .locator("li")
      .filter({ has: app.page.getByText(text, { exact: true }) })
      .filter({ has: titled(app, "Remove folder") });

  it("adds a folder through the folder dialog, and its decks appear in the lists", async () => {
    await showView(app, "Settings");
    await app.page.getByText("Monitor Folders").waitFor();
    await app.harness.scriptDialog("pick_folder", [picked]);
    await app.page.getByRole("button", { name: "Add Folder" }).click();
    await folderRow(picked).waitFor();
    await showView(app, "Slides");
    await row(app, "alpha.html").waitFor();
    await expect.poll(() => row(app, "beta.htm").count()).toBe(1);
    expect((await rowNames(app)).includes("skip.txt")).toBe(false);
    await showView(app, "Home");
    await row(app, "alpha.html").waitFor();
  });

  it("adds a typed path (trimmed, trailing slash dropped); a path that is no folder stays in the box", async () => {
    await showView(app, "Settings");
    const box = app.page.getByPlaceholder("Enter folder path, e.g. ~/presentations");
    const add = app.page.getByRole("button", { name: "Add", exact: true });
    await box.fill("   ");
    await expect.poll(() => add.isDisabled()).toBe(true);

    const bogus = join(typed, "nowhere");
    const before = (await app.invoke("get_watched_folders")).value;
    await box.fill(bogus);
    await box.press("Enter");
    await expect.poll(() => app.console.some((l) => l.text.startsWith("Failed to add folder:"))).toBe(true);
    expect(await box.inputValue()).toBe(bogus);
    expect((await app.invoke("get_watched_folders")).value).toEqual(before);

    await box.fill(`  ${typed}/  `);
    await add.click();
    await folderRow(typed).waitFor();
    await expect.poll(() => box.inputValue()).toBe("");
    await expect.poll(async () => ((await app.invoke("get_watched_folders")).value as string[]).slice(-2)).toEqual([picked, typed]);
    await showView(app, "Slides");
    await row(app, "gamma.html").waitFor();
  });

  it("a deck both recent and watched is listed once; removed from recents it stays as a watched row", async () => {
    const gamma = join(typed, "gamma.html");
    await showView(app, "Slides");
    await drop([gamma]);
    await expect.poll(() => rowDetail(app, "gamma.html")).toContain(" · 2 slides");
    await expect.poll(async () => (await rowNames(app)).filter((name) => name === "gamma.html")).toHaveLength(1);

    await row(app, "gamma.html").hover();
    await app.page.locator('button[title="Remove from recents"]:visible').click();
    await expect.poll(recentPaths).toEqual(expect.not.arrayContaining([gamma]));
    await expect.poll(() => rowDetail(app, "gamma.html").then((detail) => detail.includes("slides"))).toBe(false);
    await row(app, "gamma.html").hover();
    await expect.poll(() => row(app, "gamma.html").locator('button[title="Remove from recents"]').count()).toBe(0);
    await expect.poll(() => row(app, "gamma.html").locator('button[title="Delete file"]').count()).toBe(1);
  });

  it("removing a folder drops its rows and the recent entries under it", async () => {
    const alpha = join(picked, "alpha.html");
    expect((await app.invoke("add_recent_file", { path: alpha, slideCount: 2 })).ok).toBe(true);
    await showView(app, "Settings");
    await folderRow(picked).waitFor();
    await folderRow(picked).getByRole("button", { name: "Remove folder" }).click();
    await folderRow(picked).waitFor({ state: "detached" });
    await expect.poll(() => folderRow(typed).count()).toBe(1);
    await expect.poll(async () => (await recentPaths()).includes(alpha)).toBe(false);
    expect(existsSync(alpha)).toBe(true);

    await showView(app, "Slides");
    await row(app, "gamma.html").waitFor();
    await expect.poll(() => row(app, "alpha.html").count()).toBe(0);
    await expect.poll(() => row(app, "beta.htm").count()).toBe(0);
  });
});

describe("search and pages", () => {
  beforeAll(async () => {
    const folder = await deckFolder("home-pages");
    const decks: Record<string, string> = {};
    for (let i = 1; i <= 25; i++) decks[`page-${String(i).padStart(2, "0")}.html`] = deckHtml({ slides: 1 });
    await writeDecks(folder, decks);
    expect((await app.invoke("add_watched_folder", { folder })).ok).toBe(true);
  });

  it("Control+F in any view opens the slides view with the search box focused", async () => {
    for (const view of ["Home", "Help", "Skill Installer"] as const) {
      await showView(app, view);
      await app.page.keyboard.press("Control+f");
      await slidesHeading().waitFor();
      await expect.poll(focusedPlaceholder).toBe("Search slides...");
    }
    // Also from inside a text field, whose text stays as it was.
    await showView(app, "Settings");
    const box = app.page.getByPlaceholder("Enter folder path, e.g. ~/presentations");
    await box.fill("abc");
    await box.press("Control+f");
    await slidesHeading().waitFor();
    await expect.poll(focusedPlaceholder).toBe("Search slides...");
    // With Shift it is another key.
    await showView(app, "Help");
    await app.page.keyboard.press("Control+Shift+F");
    await caughtUp(app.page);
    expect(await app.page.getByRole("heading", { name: "Help", exact: true }).isVisible()).toBe(true);
  });

  it("filters by name without regard to case, pages by ten, and names a miss", async () => {
    const page = app.page;
    await showView(app, "Slides");
    await searchBox(app).fill("PAGE-");
    const next = page.getByRole("button", { name: "Next page" });
    const previous = page.getByRole("button", { name: "Previous page" });
    await page.getByText("1–10 of 25", { exact: true }).waitFor();
    await page.getByText("1 / 3", { exact: true }).waitFor();
    await expect.poll(async () => (await rowNames(app)).length).toBe(10);
    const first = await rowNames(app);
    for (const name of first) expect(name).toMatch(/^page-\d\d\.html$/);
    await expect.poll(() => previous.isDisabled()).toBe(true);

    await next.click();
    await page.getByText("11–20 of 25", { exact: true }).waitFor();
    await page.getByText("2 / 3", { exact: true }).waitFor();
    await expect.poll(async () => (await rowNames(app)).filter((name) => first.includes(name))).toEqual([]);
    await next.click();
    await page.getByText("21–25 of 25", { exact: true }).waitFor();
    await page.getByText("3 / 3", { exact: true }).waitFor();
    await expect.poll(() => rowNames(app)).toHaveLength(5);
    await expect.poll(() => next.isDisabled()).toBe(true);

    // A new search text goes back to the first page.
    await searchBox(app).fill("page");
    await page.getByText("1–10 of 25", { exact: true }).waitFor();

    // The search matches names only: every row lies in a folder named "home-pages-...".
    await searchBox(app).fill("home-pages");
    await page.getByText('No slides matching "home-pages"', { exact: true }).waitFor();

    await searchBox(app).fill("page-2");
    await expect
      .poll(async () => (await rowNames(app)).sort())
      .toEqual(["page-20.html", "page-21.html", "page-22.html", "page-23.html", "page-24.html", "page-25.html"]);
    await expect.poll(() => next.count()).toBe(0);

    await searchBox(app).fill("xyz");
    await page.getByText('No slides matching "xyz"', { exact: true }).waitFor();
    await expect.poll(() => rowNames(app)).toEqual([]);
    await page.getByRole("button", { name: "Clear search" }).click();
    await expect.poll(() => searchBox(app).inputValue()).toBe("");
    await expect.poll(async () => (await rowNames(app)).length).toBe(10);
  });
});

it("raised no uncaught error in the page", () => {
  expect(app.console.filter((line) => line.type === "pageerror")).toEqual([]);
});
