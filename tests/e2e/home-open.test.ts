// The home screen on a first launch, and its ways of opening a deck for presenting: the guide,
// the sidebar, the sample deck, a file:// address in the URL box, a downloaded web address, the
// refusals of the URL box, and the way back from the presenter.
import { existsSync, realpathSync } from "node:fs";
import { readFile, rm } from "node:fs/promises";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, REPO_ROOT, type App } from "./fixture";
import {
  backToHome,
  deckFolder,
  deckHtml,
  openButton,
  openFromUrlBox,
  PLAIN_PAGE,
  reachesPresenter,
  removeDeckFolders,
  rowDetail,
  rowNames,
  serveWeb,
  showsUnsupported,
  showView,
  titled,
  until,
  urlBox,
  writeDecks,
  type WebServer,
} from "./home-support";

let app: App;
let web: WebServer;
const downloads: string[] = [];
// Unique per run: downloaded copies land in the shared temporary folder under this name.
const TALK = `e2e-talk-${process.pid}-${Date.now()}.html`;
const TALK_DECK = deckHtml({ slides: 4, generator: "kestrova 0.9.3", title: "Downloaded" });
// "/slow.html" answers once the test has seen its download pending.
let answerSlow: () => void = () => {};
const slowAnswered = new Promise<void>((answer) => (answerSlow = answer));

const guideText = () => app.page.getByText("Kestrova turns AI-generated HTML into professional presentations.");
const sidebar = () => app.page.getByRole("navigation", { name: "Library" });
const sidebarWidth = async () => (await sidebar().boundingBox())?.width ?? -1;

beforeAll(async () => {
  web = await serveWeb({
    [`/decks/${TALK}`]: { body: TALK_DECK },
    "/notes.html": { body: PLAIN_PAGE },
    "/foreign.html": { body: deckHtml({ slides: 2 }) },
    "/empty.html": { body: `<html><head><meta name="generator" content="kestrova"></head><body></body></html>` },
    "/data.json": { type: "application/json", body: "{}" },
    "/slow.html": { body: PLAIN_PAGE, heldUntil: slowAnswered },
  });
  app = await launchApp();
});

afterAll(async () => {
  answerSlow();
  await app?.close();
  await web?.close();
  for (const copy of downloads) await rm(copy, { force: true });
  await removeDeckFolders();
});

describe("first launch", () => {
  it("shows the guide until Skip, not again after a reload, and again from Help's Show Guide", async () => {
    const flag = join(app.home, ".kestrova", "onboarding.done");
    await guideText().waitFor();
    expect(existsSync(flag)).toBe(false);
    await app.page.getByRole("button", { name: "Skip", exact: true }).click();
    await guideText().waitFor({ state: "detached" });
    await until(() => existsSync(flag), "the onboarding flag");

    await app.open("/");
    await app.page.getByRole("heading", { name: "Welcome to Kestrova" }).waitFor();
    // The flag's answer comes after the first paint. The screen asks for the version, then for the
    // flag, once it is shown; the same question asked after them is answered after them, and then
    // a guide opened by the answer would be on the page.
    await app.page.getByText("v0.9.3").first().waitFor();
    expect((await app.invoke("get_onboarding_complete")).value).toBe(true);
    await caughtUp(app.page);
    expect(await guideText().count()).toBe(0);

    await showView(app, "Help");
    await app.page.getByRole("button", { name: "Show Guide" }).click();
    await guideText().waitFor();
    // "Install Skill" closes it too, and goes to the installer.
    await app.page.getByRole("button", { name: "Install Skill" }).click();
    await guideText().waitFor({ state: "detached" });
    await expect.poll(() => app.page.getByRole("heading", { name: "Skill Installer" }).isVisible()).toBe(true);
    await expect.poll(() => titled(app, "Skill Installer").getAttribute("aria-current")).toBe("page");
    expect(existsSync(flag)).toBe(true);
  });

  it("holds Tab on the guide's buttons and keeps every key from the page behind it", async () => {
    await showView(app, "Help");
    await app.page.getByRole("button", { name: "Show Guide" }).click();
    await guideText().waitFor();
    const focused = () => app.page.evaluate(() => document.activeElement?.textContent?.replace("arrow_forward", "").trim());
    const keys: [string, string][] = [
      ["Tab", "Skip"],
      ["Tab", "Install Skill"],
      ["Tab", "Skip"],
      ["Shift+Tab", "Install Skill"],
      ["Shift+Tab", "Skip"],
    ];
    for (const [key, expected] of keys) {
      await app.page.keyboard.press(key);
      await expect.poll(async () => [key, await focused()]).toEqual([key, expected]);
    }
    // The slide search key and the closing keys do nothing while it is shown.
    for (const key of ["Control+f", "Escape"]) await app.page.keyboard.press(key);
    await caughtUp(app.page);
    expect(await guideText().count()).toBe(1);
    expect(await app.page.getByPlaceholder("Search slides...").count()).toBe(0);
    expect(await titled(app, "Help").getAttribute("aria-current")).toBe("page");
    await app.page.getByRole("button", { name: "Skip", exact: true }).click();
    await guideText().waitFor({ state: "detached" });
  });

  it("collapses the sidebar to its icons and expands it again", async () => {
    await expect.poll(sidebarWidth).toBe(220);
    await expect.poll(() => sidebar().getByText("Slides", { exact: true }).count()).toBe(1);
    await titled(app, "Collapse sidebar").click();
    await expect.poll(sidebarWidth).toBe(56);
    for (const label of ["Home", "Slides", "Skill Installer", "Settings", "Help"]) {
      await expect.poll(() => sidebar().getByText(label, { exact: true }).count()).toBe(0);
      await expect.poll(async () => (await titled(app, label).boundingBox())!.width).toBeLessThanOrEqual(56);
    }
    // The icons still switch views.
    await titled(app, "Slides").click();
    await app.page.getByRole("heading", { name: "Slides", exact: true }).waitFor();
    await titled(app, "Expand sidebar").click();
    await expect.poll(sidebarWidth).toBe(220);
    await expect.poll(() => titled(app, "Collapse sidebar").count()).toBe(1);
    await expect.poll(() => sidebar().getByText("Help", { exact: true }).count()).toBe(1);
  });
});

describe("opening decks", () => {
  it("Try a Sample presents the sample deck; Back lands on an expanded home with it on top", async () => {
    const sample = realpathSync(join(REPO_ROOT, "samples", "introducing-kestrova.html"));
    const check = await app.harness.invoke("validate_presentation", { path: sample });
    const slides = (check.value as { slide_count: number }).slide_count;
    expect(slides).toBeGreaterThan(0);

    await showView(app, "Home");
    await titled(app, "Collapse sidebar").click();
    await app.page.getByRole("button", { name: "Try a Sample" }).click();
    await reachesPresenter(app, sample, slides);

    await backToHome(app);
    await expect.poll(() => rowNames(app).then((names) => names[0])).toBe("introducing-kestrova.html");
    // Also a watched-folder deck (the sample folder), yet listed once, as a recent row.
    await expect.poll(async () => (await rowNames(app)).filter((name) => name === "introducing-kestrova.html")).toHaveLength(1);
    await expect.poll(() => rowDetail(app, "introducing-kestrova.html")).toContain(` · ${slides} slides`);
    await expect.poll(() => titled(app, "Expand sidebar").count()).toBe(0);
    await expect.poll(sidebarWidth).toBe(220);
  });

  it("opens a file:// address with percent escapes from the URL box", async () => {
    const folder = await deckFolder("home-url", "my talks");
    const [deck] = await writeDecks(folder, { "intro ü.html": deckHtml({ slides: 3 }) });
    const address = pathToFileURL(deck).href;
    expect(address).toContain("my%20talks/intro%20%C3%BC.html");

    await openFromUrlBox(app, address);
    await reachesPresenter(app, deck, 3);
    await backToHome(app);
    await expect.poll(() => rowNames(app).then((names) => names[0])).toBe("intro ü.html");
    await expect.poll(() => rowDetail(app, "intro ü.html")).toContain("my talks/ · 3 slides");
  });

  it("a malformed escape in a file:// address does nothing, and the box keeps it", async () => {
    const text = "file:///tmp/broken%E0%A4%A.html";
    await openFromUrlBox(app, text);
    // The box decides at once; a deck it wrongly started would have been asked for by now.
    await caughtUp(app.page);
    expect(new URL(app.page.url()).pathname).toBe("/");
    await app.page.getByRole("heading", { name: "Slides", exact: true }).waitFor();
    expect(await urlBox(app).inputValue()).toBe(text);
    expect((await app.storeState() as { presentation: { isActive: boolean } }).presentation.isActive).toBe(false);
    await urlBox(app).fill("");
  });

  it("downloads a web address, presents the copy, lists the address, and downloads again from the list", async () => {
    const address = `${web.url}/decks/${TALK}`;
    await openFromUrlBox(app, address);
    await app.page.waitForURL((url) => url.pathname === "/present");
    const copy = new URL(app.page.url()).searchParams.get("file")!;
    downloads.push(copy);
    expect(copy.endsWith(`/kestrova-${TALK}`)).toBe(true);
    expect(await readFile(copy, "utf8")).toBe(TALK_DECK);
    await reachesPresenter(app, copy, 4);

    await backToHome(app);
    await expect.poll(() => rowNames(app).then((names) => names[0])).toBe(TALK);
    // The row is the address: its folder label is the address without its last segment, and a
    // web address is no file, so its format is unknown.
    await expect.poll(() => rowDetail(app, TALK)).toContain(`${web.url}/decks/`);
    const detail = await rowDetail(app, TALK);
    expect(detail.includes("kestrova-")).toBe(false);
    expect(detail.startsWith("?")).toBe(true);
    const recent = (await app.invoke("get_recent_files")).value as { path: string }[];
    expect(recent[0]!.path).toBe(address);

    // Opening the entry fetches the address again.
    const fetched = web.requests.length;
    await app.page.getByText(TALK, { exact: true }).click();
    await reachesPresenter(app, copy, 4);
    expect(web.requests.slice(fetched)).toEqual([`/decks/${TALK}`]);
    await backToHome(app);
  });

  it("shows each refusal of the URL box on Unsupported HTML and keeps the text in the box", async () => {
    const folder = await deckFolder("home-url-plain");
    const [localDeck] = await writeDecks(folder, { "local.html": deckHtml({ slides: 2 }) });
    const cases: [string, string | RegExp][] = [
      [
        `${web.url}/notes.html`,
        'Not a supported slide format. The HTML must use <div class="slide"> or <section class="slide"> elements.',
      ],
      [`${web.url}/foreign.html`, "This file is not a supported kestrova presentation."],
      [`${web.url}/empty.html`, "No slides found in the downloaded presentation."],
      [`${web.url}/data.json`, "URL does not appear to be an HTML file"],
      [`${web.url}/missing.html`, /^Failed to fetch URL: ./],
      // A plain path is not an address; only its file:// form opens.
      [localDeck!, "URL must start with http:// or https://"],
    ];
    for (const [text, error] of cases) {
      await openFromUrlBox(app, text);
      await showsUnsupported(app, error);
      expect(new URL(app.page.url()).pathname).toBe("/");
      await showView(app, "Slides");
      await expect.poll(() => urlBox(app).inputValue()).toBe(text);
    }
    // While the download runs the button reads "Loading..." and is disabled; blank text disables it too.
    await showView(app, "Slides");
    await urlBox(app).fill("   ");
    await expect.poll(() => openButton(app).isDisabled()).toBe(true);
    await urlBox(app).fill(`${web.url}/slow.html`);
    await openButton(app).click();
    const loading = app.page.getByRole("button", { name: "Loading...", exact: true });
    await loading.waitFor();
    await expect.poll(() => loading.isDisabled()).toBe(true);
    answerSlow();
    await showsUnsupported(app, /^Not a supported slide format\. The HTML must use/);
    await showView(app, "Slides");
    await expect.poll(() => openButton(app).isEnabled()).toBe(true);

    // Opening a recent entry whose file is gone clears the error and only logs the failure.
    const gone = join(folder, "gone.html");
    expect((await app.invoke("add_recent_file", { path: gone, slideCount: 2 })).ok).toBe(true);
    await showView(app, "Home");
    const logged = app.console.length;
    await app.page.getByText("gone.html", { exact: true }).click();
    await until(
      () => app.console.slice(logged).some((line) => line.type === "error" && line.text.startsWith("Failed to start presentation:")),
      "the start failure in the console",
    );
    expect(new URL(app.page.url()).pathname).toBe("/");
    await app.page.getByRole("heading", { name: "Welcome to Kestrova" }).waitFor();
    await showView(app, "Help");
    await app.page.getByRole("tab", { name: "Unsupported HTML" }).click();
    await app.page.getByText("Kestrova only supports presentations generated by compatible AI skills.").waitFor();
    await expect.poll(() => app.page.getByText("URL must start with http:// or https://").count()).toBe(0);
  });
});

it("raised no uncaught error in the page", () => {
  expect(app.console.filter((line) => line.type === "pageerror")).toEqual([]);
});
