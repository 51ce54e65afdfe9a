// The speaker-notes editor in the presenter view over the real backend: the notes that come with
// the sample deck, typing and the delayed save (the page's timers on a paused fake clock, so a
// save can only come from the flush on leaving a slide unless the test moves the clock), a
// reload of the app, the toolbar, and Reset.
import type { Dialog } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import { until } from "./present-support";
import {
  copyOf,
  currentSlide,
  docTexts,
  editorContent,
  fixtureDeck,
  present,
  removeCopies,
  SAMPLE_DECK,
  screenshot,
  showSlide,
  storedNotes,
} from "./notes-support";

let app: App;
let deck: string;

const editorText = () => editorContent(app.page).innerText();
const notes = () => storedNotes(app, deck);

/** Puts the caret at the end of the editor's document. */
async function caretToEnd() {
  await editorContent(app.page).click();
  await app.page.keyboard.press("Control+End");
}

beforeAll(async () => {
  app = await launchApp();
  await app.context.clock.install({ time: new Date("2026-03-01T09:00:00Z") });
  await app.context.clock.pauseAt(new Date("2026-03-01T09:00:01Z"));
  deck = await copyOf(SAMPLE_DECK, "introducing-kestrova.html");
  await present(app, deck);
});

afterAll(async () => {
  await app?.close();
  await removeCopies();
});

describe("speaker notes editor", () => {
  it("shows the sample deck's embedded notes on first open, imported into the data folder", async () => {
    await until(async () => (await editorText()).startsWith("Welcome"), "the first slide's note");
    const html = () => editorContent(app.page).innerHTML();
    await expect.poll(html).toContain("<p><strong>Welcome</strong></p>");
    await expect.poll(html).toContain("<li><p>Open the audience window before you start</p></li>");
    await expect.poll(async () => (await notes())?.["0"]?.startsWith("**Welcome**\n\n")).toBe(true);
    await expect.poll(() => app.page.locator("[data-slot=speaker-notes-editor] .section-label").textContent()).toBe("Speaker Notes");
    await expect.poll(() => app.page.locator("button[title='Bold (Ctrl+B)']").count()).toBe(1);
    await expect.poll(() => app.page.locator("button[title='Bullet list']").count()).toBe(1);
    await app.page.waitForTimeout(300);
    await screenshot(app.page, "notes-editor.png");
  });

  it("shows the placeholder on a slide without a note", async () => {
    await showSlide(app, 1);
    await until(async () => (await editorText()).trim() === "", "an empty editor");
    const text = "Add speaker notes, or ask your AI to generate them for you...";
    await expect
      .poll(() =>
        editorContent(app.page)
          .locator("p.is-editor-empty")
          .evaluate((p) => [p.getAttribute("data-placeholder"), getComputedStyle(p, "::before").content]),
      )
      .toEqual([text, `"${text}"`]);
  });

  it("stores a note typed just before the slide changes for the slide that was left", async () => {
    await expect.poll(() => currentSlide(app)).toBe(1);
    await editorContent(app.page).click();
    await app.page.keyboard.type("Pause here for questions");
    // Keys typed in the editor stay there: still on slide 1. A slide change they asked for would
    // have been sent by the time the page has run its queued tasks.
    await expect.poll(editorText).toBe("Pause here for questions");
    await caughtUp(app.page);
    expect(((await app.invoke("get_presentation_state")).value as { current_slide: number }).current_slide).toBe(1);
    expect(await currentSlide(app)).toBe(1);
    expect(Object.hasOwn((await notes())!, "1")).toBe(false);
    // The delayed save has not fired (the page's clock stands still); leaving the slide stores it.
    await app.page.locator("button[title='Next slide']").click();
    await until(async () => (await notes())?.["1"] !== undefined, "the note of slide 1");
    const stored = (await notes())!;
    expect(docTexts(stored["1"])).toEqual(["Pause here for questions"]);
    expect(stored["2"]?.startsWith("**The library**")).toBe(true);
    await until(async () => (await editorText()).startsWith("The library"), "slide 2's note");
  });

  it("stores 500 ms after the last keystroke", async () => {
    await caretToEnd();
    await app.page.keyboard.type(" Extra.");
    await app.context.clock.runFor(400);
    // A save due by now would have been asked for, and the notes' commands run one at a time in
    // order: the answer to this question comes after it.
    await caughtUp(app.page);
    expect((await app.invoke("has_sidecar_notes", { filePath: deck })).ok).toBe(true);
    expect((await notes())!["2"]!.startsWith("**The library**")).toBe(true);
    await app.context.clock.runFor(150);
    await until(async () => (await notes())!["2"]!.startsWith("{"), "the delayed save");
    expect(docTexts((await notes())!["2"]).join("")).toContain("Unsupported files get a clear explanation Extra.");
  });

  it("bold and bullet list act at the caret and keep the editor's focus", async () => {
    await showSlide(app, 8);
    await until(async () => (await editorText()).startsWith("Keyboard shortcuts"), "slide 8's note");
    await caretToEnd();
    await app.page.keyboard.press("Enter");
    await app.page.keyboard.press("Enter");
    await app.page.keyboard.type("plain ");
    const bold = app.page.locator("button[title='Bold (Ctrl+B)']");
    await bold.click();
    await expect.poll(() => bold.getAttribute("data-active")).toBe("true");
    await app.page.keyboard.type("strong");
    const bullets = app.page.locator("button[title='Bullet list']");
    await bullets.click();
    await app.page.keyboard.type(" tail");
    await expect.poll(() => editorContent(app.page).innerHTML()).toContain("<li><p>plain <strong>strong tail</strong></p></li>");
    await expect.poll(() => bold.evaluate((b) => getComputedStyle(b).color)).toBe("rgb(159, 255, 36)");
    await app.context.clock.runFor(600);
    await until(async () => (await notes())!["8"]!.startsWith("{"), "slide 8 stored");
    expect((await notes())!["8"]).toContain('{"type":"text","marks":[{"type":"bold"}],"text":"strong tail"}');
  });

  it("deleting everything removes the slide's note at once", async () => {
    await editorContent(app.page).click();
    await app.page.keyboard.press("Control+A");
    await app.page.keyboard.press("Delete");
    await until(async () => !Object.hasOwn((await notes())!, "8"), "slide 8's note removed");
  });

  it("shows the stored notes after the app is reloaded", async () => {
    await app.page.reload();
    await app.page.waitForFunction(() => "__KESTROVA_STORE__" in window);
    await app.callStore("startPresentation", deck);
    await showSlide(app, 1);
    await until(async () => (await editorText()) === "Pause here for questions", "slide 1's own note");
    await showSlide(app, 2);
    await until(async () => (await editorText()).includes("clear explanation Extra."), "slide 2's edited note");
    await showSlide(app, 8);
    await until(async () => (await editorText()).trim() === "", "slide 8 empty");
  });

  it("Reset brings back the deck's own notes for every slide", async () => {
    await showSlide(app, 2);
    await until(async () => (await editorText()).includes("Extra."), "slide 2's edited note");
    await app.page.locator("button[title='Reload notes from presentation']").click();
    await until(async () => !(await editorText()).includes("Extra."), "the imported note");
    await expect.poll(() => editorContent(app.page).innerHTML()).toContain("<p><strong>The library</strong></p>");
    await until(async () => (await notes())!["2"]!.startsWith("{"), "slide 2 stored in the editor's form");
    const stored = (await notes())!;
    expect(docTexts(stored["2"])[0]).toBe("The library");
    expect(Object.hasOwn(stored, "1")).toBe(false);
    expect(stored["8"]?.startsWith("**Keyboard shortcuts**")).toBe(true);
  });
});

describe("Reset on a deck without notes", () => {
  it("alerts and changes nothing", async () => {
    const plain = await copyOf(fixtureDeck("present-basic.html"));
    await present(app, plain);
    await editorContent(app.page).click();
    await app.page.keyboard.type("Mine");
    await app.context.clock.runFor(600);
    await until(async () => (await storedNotes(app, plain))?.["0"] !== undefined, "the typed note");
    const before = await storedNotes(app, plain);
    const messages: string[] = [];
    const onDialog = async (dialog: Dialog) => {
      messages.push(`${dialog.type()}: ${dialog.message()}`);
      await dialog.accept();
    };
    app.page.on("dialog", onDialog);
    await app.page.locator("button[title='Reload notes from presentation']").click();
    await until(() => messages.length > 0, "the alert");
    app.page.off("dialog", onDialog);
    expect(messages).toEqual(["alert: No embedded or sidecar notes found for this presentation."]);
    expect(await editorText()).toBe("Mine");
    expect(await storedNotes(app, plain)).toEqual(before);
  });
});

describe("the page", () => {
  it("logged no failure of its own", () => {
    // (The sandboxed thumbnail frames report their blocked scripts; those are not the interface's.)
    expect(app.console.filter((line) => line.type === "pageerror" || line.text.startsWith("Failed to"))).toEqual([]);
  });
});
