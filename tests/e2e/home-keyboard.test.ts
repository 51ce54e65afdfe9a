// The library's rows by keyboard alone, in the home and slides views: Tab reaches each row and
// then its actions, which show while the focus is in the row; Enter on a row opens its deck, and
// Enter on an action does that action without opening the deck.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import {
  backToHome,
  deckFolder,
  deckHtml,
  presentation,
  reachesPresenter,
  removeDeckFolders,
  row,
  showView,
  skipGuide,
  until,
  writeDecks,
} from "./home-support";

let app: App;
let decks: Record<string, string>;

const ACTIONS = ["Open containing folder", "Remove from recents", "Delete file"];

// What has the focus: the row it lies in (its deck's name), and the action's title when the
// focus is on one of the row's actions rather than on the row itself.
interface Focus {
  row: string | null;
  action: string | null;
}

function focus(): Promise<Focus> {
  return app.page.evaluate(() => {
    const active = document.activeElement;
    const inRow = active?.closest("[data-slot=file-row]") ?? null;
    return {
      row: inRow?.querySelector(".truncate")?.textContent ?? null,
      action: inRow !== null && active !== inRow ? active!.getAttribute("title") : null,
    };
  });
}

/** Presses Tab from the top of the page until the focus is on a row itself; answers its name. */
async function tabToFirstRow(): Promise<string> {
  await app.page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  for (let presses = 0; presses < 40; presses++) {
    await app.page.keyboard.press("Tab");
    const at = await focus();
    if (at.row !== null && at.action === null) return at.row;
  }
  throw new Error("Tab never reached a row of the library");
}

// The titles of the row's actions on screen, in order.
const visibleActions = (name: string) =>
  row(app, name)
    .locator("button:visible")
    .evaluateAll((buttons) => buttons.map((button) => button.getAttribute("title")));
const recentPaths = async () =>
  ((await app.invoke("get_recent_files")).value as { path: string }[]).map((file) => file.path);

beforeAll(async () => {
  const folder = await deckFolder("home-keyboard");
  const paths = await writeDecks(folder, {
    "first.html": deckHtml({ slides: 2 }),
    "second.html": deckHtml({ slides: 3 }),
  });
  decks = { "first.html": paths[0], "second.html": paths[1] };
  app = await launchApp();
  await skipGuide(app);
  // Added oldest first: "second.html" heads the recent list.
  for (const [path, slideCount] of [[paths[0], 2], [paths[1], 3]] as const) {
    expect((await app.invoke("add_recent_file", { path, slideCount })).ok).toBe(true);
  }
  // The home view loaded its list before those were added: a new screen loads it again.
  await until(() => existsSync(join(app.home, ".kestrova", "onboarding.done")), "the onboarding flag");
  await app.open("/");
  await row(app, "first.html").waitFor();
});

afterAll(async () => {
  await app?.close();
  await removeDeckFolders();
});

describe("library rows by keyboard", () => {
  it.each(["Home", "Slides"] as const)("reaches the first row by Tab in the %s view, and Enter opens it", async (view) => {
    await showView(app, view);
    await row(app, "second.html").waitFor();
    const reached = await tabToFirstRow();
    expect(reached).toBe("second.html");
    await app.page.keyboard.press("Enter");
    await reachesPresenter(app, decks["second.html"], 3);
    await backToHome(app);
  });

  it("shows a row's actions while the focus is in it, one Tab stop each, then goes on to the next row", async () => {
    await showView(app, "Home");
    await row(app, "second.html").waitFor();
    await expect.poll(() => visibleActions("second.html")).toEqual([]);
    expect(await tabToFirstRow()).toBe("second.html");
    await expect.poll(() => visibleActions("second.html")).toEqual(ACTIONS);
    for (const action of ACTIONS) {
      await app.page.keyboard.press("Tab");
      await expect.poll(focus).toEqual({ row: "second.html", action });
      await expect.poll(() => row(app, "second.html").locator(`button[title="${action}"]`).isVisible()).toBe(true);
    }
    await app.page.keyboard.press("Tab");
    await expect.poll(focus).toEqual({ row: "first.html", action: null });
    await expect.poll(() => visibleActions("first.html")).toEqual(ACTIONS);
    await expect.poll(() => visibleActions("second.html")).toEqual([]);
  });

  it("does the action on Enter on it, and does not open the deck", async () => {
    await showView(app, "Home");
    await row(app, "first.html").waitFor();
    await app.harness.clearRecords();
    const path = decks["first.html"];
    // The focus on the second row's first action.
    expect(await tabToFirstRow()).toBe("second.html");
    for (let presses = 0; presses < ACTIONS.length + 2; presses++) await app.page.keyboard.press("Tab");
    await expect.poll(focus).toEqual({ row: "first.html", action: "Open containing folder" });

    await app.page.keyboard.press("Enter");
    await expect.poll(async () => (await app.harness.records()).filter((r) => r.op === "reveal_in_folder")).toEqual([
      { op: "reveal_in_folder", path },
    ]);
    await app.page.keyboard.press("Tab");
    await expect.poll(focus).toEqual({ row: "first.html", action: "Remove from recents" });
    await app.page.keyboard.press("Enter");
    await row(app, "first.html").waitFor({ state: "detached" });
    await expect.poll(recentPaths).toEqual([decks["second.html"]]);

    // Both answers are in, after any open the keys could have started: none was.
    await caughtUp(app.page);
    expect(new URL(app.page.url()).pathname).toBe("/");
    expect((await presentation(app)).isActive).toBe(false);
  });
});
