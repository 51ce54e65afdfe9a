// A deck whose notes file was cut short: the editor shows each slide's own note or an empty one,
// says once where the old notes were kept, and what the presenter types is saved in a new file.
import { readdir, readFile, writeFile } from "node:fs/promises";
import { basename, dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import { until } from "./present-support";
import {
  copyOf,
  docTexts,
  editorContent,
  fixtureDeck,
  notesFilePath,
  present,
  removeCopies,
  screenshot,
  showSlide,
  storedNotes,
  viewer,
  writeNotes,
} from "./notes-support";

let app: App;
let deck: string;
let cut: Buffer;

const editorText = async () => (await editorContent(app.page).innerText()).trim();
const notice = () => app.page.locator("[data-slot=notes-notice]");
const zenButton = () => app.page.locator("button[title^='Zen mode'], button[title='Exit zen mode']");
async function keptFiles(): Promise<string[]> {
  const file = notesFilePath(app, deck);
  const names = await readdir(dirname(file));
  return names.filter((name) => name.startsWith(`${basename(file)}.damaged-`)).map((name) => join(dirname(file), name));
}

beforeAll(async () => {
  app = await launchApp();
  deck = await copyOf(fixtureDeck("present-basic.html"));
  const long = "a note long enough that the file runs well past the cut ".repeat(3);
  await writeNotes(app, deck, { "0": `first: ${long}`, "1": `second: ${long}`, "2": `third: ${long}` });
  const file = notesFilePath(app, deck);
  cut = (await readFile(file)).subarray(0, 200);
  await writeFile(file, cut);
  await present(app, deck);
});

afterAll(async () => {
  await app?.close();
  await removeCopies();
});

describe("a damaged notes file", () => {
  it("shows an empty note and says once where the old notes were kept", async () => {
    await notice().waitFor();
    const [kept] = await keptFiles();
    await expect.poll(() => notice().innerText()).toBe(`This deck's old notes could not be read. The file was kept as ${kept}.`);
    expect(await readFile(kept!)).toEqual(cut);
    await caughtUp(app.page);
    await expect.poll(editorText).toBe("");
  });

  it("saves what is typed in a new file, and no slide shows another slide's text", async () => {
    await editorContent(app.page).click();
    await app.page.keyboard.type("typed on slide one");
    await showSlide(app, 1);
    await until(async () => docTexts((await storedNotes(app, deck))?.["0"]).join("") === "typed on slide one", "the new note");
    // The next slide's load has answered (the file reads again) before its editor is judged.
    await until(async () => (await app.invoke("load_notes", { filePath: deck })).ok, "the notes file reads");
    await expect.poll(editorText).toBe("");
    await showSlide(app, 2);
    // As for the slide before: its load has answered and the page has run on before it is judged.
    await until(async () => (await app.invoke("load_notes", { filePath: deck })).ok, "the notes file reads");
    await caughtUp(app.page);
    await expect.poll(editorText).toBe("");
    expect(Object.keys((await storedNotes(app, deck)) ?? {})).toEqual(["0"]);
    await expect.poll(() => notice().count()).toBe(1);
    const kept = await keptFiles();
    expect(kept).toHaveLength(1);
    expect(await readFile(kept[0]!)).toEqual(cut);
    await screenshot(app.page, "notes-damaged.png");
  });

  it("shows the typed note on its slide again, in the editor and in the floating viewer", async () => {
    await showSlide(app, 0);
    await expect.poll(editorText).toBe("typed on slide one");
    await zenButton().click();
    await expect.poll(() => viewer(app.page).innerText()).toContain("typed on slide one");
    await showSlide(app, 1);
    await expect.poll(() => viewer(app.page).innerText()).toContain("No notes for this slide");
    await zenButton().click();
  });
});
