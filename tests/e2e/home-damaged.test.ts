// A damaged recent.json or folders.json on the home screen: the library lists what it can still
// read, one line says which list could not be read and where it was kept, and the next change
// starts a new list while the kept file stays as it was.
import { realpathSync } from "node:fs";
import { mkdir, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, freshFolder, launchApp, REPO_ROOT, type App } from "./fixture";
import {
  backToHome,
  deckFolder,
  deckHtml,
  reachesPresenter,
  removeDeckFolders,
  rowNames,
  showView,
  skipGuide,
  writeDecks,
} from "./home-support";

let app: App;
let home: string;
let data: string;
let watchedFolder: string;
let recentBytes: Buffer;

const notices = () => app.page.locator("[data-slot=library-notice]").allInnerTexts();
const keptFiles = async (name: string) =>
  (await readdir(data)).filter((file) => file.startsWith(`${name}.damaged-`)).map((file) => join(data, file));

// Six recent entries of which the first few survive a cut to 700 bytes.
function recentList(folder: string): string {
  const entries = Array.from({ length: 6 }, (_, i) => ({
    path: join(folder, `recent-${i}.html`),
    name: `recent-${i}.html`,
    last_opened: `2026-03-0${i + 1}T09:30:00Z`,
    slide_count: 3,
    format: null,
  }));
  return JSON.stringify(entries, null, 2);
}

beforeAll(async () => {
  watchedFolder = await deckFolder("damaged-watched");
  await writeDecks(watchedFolder, { "watched-a.html": deckHtml({ slides: 2 }), "watched-b.html": deckHtml({ slides: 2 }) });
  home = await freshFolder("home");
  data = join(home, ".kestrova");
  await mkdir(data, { recursive: true });
  recentBytes = Buffer.from(recentList(watchedFolder)).subarray(0, 700);
  await writeFile(join(data, "recent.json"), recentBytes);
  await writeFile(join(data, "folders.json"), JSON.stringify([watchedFolder], null, 2));
  app = await launchApp({ home });
  await skipGuide(app);
});

afterAll(async () => {
  await app?.close();
  await removeDeckFolders();
  await rm(home, { recursive: true, force: true });
});

describe("a damaged recent.json", () => {
  it("lists the watched decks and says where the unreadable list was kept", async () => {
    await expect.poll(() => rowNames(app).then((names) => names.sort())).toEqual(["watched-a.html", "watched-b.html"]);
    await expect.poll(() => keptFiles("recent.json")).toHaveLength(1);
    const [kept] = await keptFiles("recent.json");
    await expect
      .poll(notices)
      .toEqual([`The list of recent decks (recent.json) could not be read. The file was kept as ${kept}.`]);
    expect(await readFile(kept!)).toEqual(recentBytes);
  });

  it("starts a new list with the next deck opened, and the kept file stays as it was", async () => {
    const sample = realpathSync(join(REPO_ROOT, "samples", "introducing-kestrova.html"));
    const check = await app.harness.invoke("validate_presentation", { path: sample });
    await showView(app, "Home");
    await app.page.getByRole("button", { name: "Try a Sample" }).click();
    await reachesPresenter(app, sample, (check.value as { slide_count: number }).slide_count);
    await backToHome(app);
    await expect.poll(() => rowNames(app).then((names) => names[0])).toBe("introducing-kestrova.html");
    await expect.poll(notices).toEqual([]);
    const kept = await keptFiles("recent.json");
    expect(kept).toHaveLength(1);
    expect(await readFile(kept[0]!)).toEqual(recentBytes);
  });
});

describe("a damaged folders.json", () => {
  const damaged = '{"folders": ["/srv/one", "/srv/two"]}';

  it("lists the recent decks, and the settings card says the list could not be read", async () => {
    await writeFile(join(data, "folders.json"), damaged);
    await showView(app, "Settings");
    const card = app.page.locator("[data-slot=watched-folders-card]");
    await card.locator("[data-slot=folders-notice]").waitFor();
    const [kept] = await keptFiles("folders.json");
    expect(await readFile(kept!, "utf8")).toBe(damaged);
    const line = `The list of watched folders (folders.json) could not be read. The file was kept as ${kept}.`;
    await expect.poll(() => card.locator("[data-slot=folders-notice]").innerText()).toBe(line);
    await caughtUp(app.page);
    await expect.poll(() => card.getByText("No folders added yet.").count()).toBe(0);

    await showView(app, "Home");
    await expect.poll(notices).toEqual([line]);
    await expect.poll(() => rowNames(app)).toEqual(["introducing-kestrova.html"]);
  });

  it("replaces the list with the next folder added, keeping the damaged one", async () => {
    const added = await deckFolder("damaged-added");
    await showView(app, "Settings");
    const card = app.page.locator("[data-slot=watched-folders-card]");
    await card.getByPlaceholder("Enter folder path, e.g. ~/presentations").fill(added);
    await card.getByRole("button", { name: "Add", exact: true }).click();
    await expect.poll(() => card.locator("li .font-mono").allInnerTexts()).toEqual([added]);
    await expect.poll(() => card.locator("[data-slot=folders-notice]").count()).toBe(0);
    await expect.poll(async () => JSON.parse(await readFile(join(data, "folders.json"), "utf8"))).toEqual([added]);
    const kept = await keptFiles("folders.json");
    expect(kept).toHaveLength(1);
    expect(await readFile(kept[0]!, "utf8")).toBe(damaged);
  });
});
