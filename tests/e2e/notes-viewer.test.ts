// Zen mode's floating notes viewer over the real backend: the current slide's note rendered from
// storage, markup in stored notes shown as text and never run, dragging by the header, the close
// button leaving zen mode, and a note far longer than the window read by wheel and keys.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import { until } from "./present-support";
import {
  copyOf,
  currentSlide,
  editorContent,
  present,
  removeCopies,
  SAMPLE_DECK,
  screenshot,
  showSlide,
  viewer,
  writeNotes,
} from "./notes-support";

let app: App;
let deck: string;

const body = () => viewer(app.page).locator("div.p-4");
const zenButton = () => app.page.locator("button[title^='Zen mode'], button[title='Exit zen mode']");

// Stored notes meant to run script if the viewer ever let markup through.
const PAYLOAD = `<script>window.__notesPwned = "script"</script><img src="x" onerror="window.__notesPwned = 'onerror'">`;
const craftedDoc = JSON.stringify({
  type: "doc",
  content: [
    { type: "paragraph", content: [{ type: "text", text: PAYLOAD }] },
    {
      type: "codeBlock",
      attrs: { language: `"><img src=x onerror="window.__notesPwned='attr'">` },
      content: [{ type: "text", text: "code" }],
    },
  ],
});

beforeAll(async () => {
  app = await launchApp();
  deck = await copyOf(SAMPLE_DECK, "introducing-kestrova.html");
  await present(app, deck);
  await until(async () => (await editorContent(app.page).innerText()).startsWith("Welcome"), "the editor's note");
});

afterAll(async () => {
  await app?.close();
  await removeCopies();
});

describe("floating notes viewer", () => {
  it("starts from the presenter view with the note in its editor", async () => {
    await until(async () => (await app.page.locator("[data-slot=thumbnail-strip] iframe").count()) > 0, "thumbnail frames");
    await app.page.waitForTimeout(800);
    await screenshot(app.page, "notes-presenter.png");
  });

  it("replaces the notes panel in zen mode and shows the slide's note", async () => {
    await zenButton().click();
    await until(async () => (await viewer(app.page).count()) === 1, "the viewer");
    await expect.poll(() => app.page.locator("[data-slot=notes-panel]").count()).toBe(0);
    await until(async () => (await body().innerText()).startsWith("Welcome"), "the note in the viewer");
    const html = () => body().locator(".prose-notes").innerHTML();
    await expect.poll(html).toContain("<p><strong>Welcome</strong></p>");
    await expect.poll(html).toContain("<li><p>Press the right arrow or Space to move on</p></li>");
    await expect.poll(async () => ((box) => [box.x, box.y, box.width])((await viewer(app.page).boundingBox())!)).toEqual([1200 - 340, 80, 288]);
    await app.page.waitForTimeout(300);
    await screenshot(app.page, "notes-viewer.png");
  });

  it("follows the slide, with a placeholder for a slide without a note", async () => {
    await app.page.locator("body").click({ position: { x: 400, y: 5 } });
    await app.page.keyboard.press("ArrowRight");
    await until(async () => (await body().innerText()) === "No notes for this slide", "the placeholder");
    await app.page.keyboard.press("ArrowRight");
    await until(async () => (await body().innerText()).startsWith("The library"), "slide 3's note");
  });

  it("shows markup in stored notes as text and runs none of it", async () => {
    await writeNotes(app, deck, { "0": PAYLOAD, "1": craftedDoc });
    for (const slide of [0, 1]) {
      await showSlide(app, slide);
      await until(async () => (await body().innerText()).includes("window.__notesPwned"), `slide ${slide}'s payload as text`);
      expect(await body().locator("script, img, [onerror]").count()).toBe(0);
    }
    // With no script, image or handler on the page nothing of the payload can run later.
    await caughtUp(app.page);
    expect(await app.page.evaluate(() => (window as unknown as { __notesPwned?: string }).__notesPwned ?? null)).toBeNull();
    await expect.poll(() => body().locator("pre code").getAttribute("class")).toBe(`language-"><img src=x onerror="window.__notesPwned='attr'">`);
  });

  it("is dragged by its header, even partly out of the window", async () => {
    const start = (await viewer(app.page).boundingBox())!;
    const grip = app.page.locator("[data-slot=floating-notes-header]");
    const from = { x: start.x + 60, y: start.y + 14 };
    await app.page.mouse.move(from.x, from.y);
    await app.page.mouse.down();
    await expect.poll(() => app.page.evaluate(() => document.body.style.cursor)).toBe("grabbing");
    await app.page.mouse.move(from.x - 300, from.y + 200, { steps: 5 });
    await app.page.mouse.move(from.x - 800, from.y + 400, { steps: 5 });
    await app.page.mouse.up();
    await expect.poll(() => app.page.evaluate(() => document.body.style.cursor)).toBe("");
    const corner = async () => ((box) => [box.x, box.y])((await viewer(app.page).boundingBox())!);
    await expect.poll(corner).toEqual([start.x - 800, start.y + 400]);
    // After the release the pointer no longer carries it.
    await app.page.mouse.move(10, 10);
    await caughtUp(app.page);
    await expect.poll(corner).toEqual([start.x - 800, start.y + 400]);
    await expect.poll(() => grip.evaluate((el) => getComputedStyle(el).cursor)).toBe("grab");
  });

  it("closes by leaving zen mode, and opens again at its starting place", async () => {
    await viewer(app.page).locator("[data-slot=floating-notes-close]").click();
    await until(async () => (await viewer(app.page).count()) === 0, "the viewer gone");
    await expect.poll(() => app.page.locator("[data-slot=notes-panel]").count()).toBe(1);
    await expect.poll(() => app.page.locator("button[title='Zen mode — hide notes panel']").count()).toBe(1);
    await zenButton().click();
    await until(async () => (await viewer(app.page).count()) === 1, "the viewer again");
    await expect.poll(async () => ((box) => [box.x, box.y])((await viewer(app.page).boundingBox())!)).toEqual([1200 - 340, 80]);
  });
});

// About 100 KB each: paragraphs that go on far past the window's height.
const longNote = (word: string) =>
  Array.from({ length: 1000 }, (_, i) => `${word} ${i + 1}: a line of the speaker's notes that goes on for a while.`).join("\n\n");

// How far the viewer, or whatever part of it scrolls, is scrolled down.
const scrolled = () =>
  viewer(app.page).evaluate((panel) => Math.max(...[panel, ...panel.querySelectorAll("*")].map((el) => el.scrollTop)));

describe("a note longer than the window", () => {
  beforeAll(async () => {
    await writeNotes(app, deck, { "0": longNote("First"), "1": longNote("Second") });
    await showSlide(app, 2);
    await showSlide(app, 0);
    await until(async () => (await body().innerText()).startsWith("First 1:"), "the long note in the viewer");
  });

  it("keeps the viewer inside the window, above the control bar", async () => {
    // The long note's layout settles after its text shows: its top, and whether its bottom
    // stays above the control bar and the window's bottom.
    const placement = async () => {
      const box = (await viewer(app.page).boundingBox())!;
      const bar = (await app.page.locator("[data-slot=control-bar]").boundingBox())!;
      const bottom = box.y + box.height;
      return { top: box.y, aboveBar: bottom <= bar.y, insideWindow: bottom <= app.page.viewportSize()!.height };
    };
    await expect.poll(placement).toEqual({ top: 80, aboveBar: true, insideWindow: true });
    await screenshot(app.page, "notes-viewer-long.png");
  });

  it("scrolls with the wheel", async () => {
    const box = (await body().boundingBox())!;
    await app.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await app.page.mouse.wheel(0, 600);
    await expect.poll(scrolled).toBeGreaterThan(0);
  });

  it("scrolls with the page and arrow keys once focused, while the slide keys still move the slide", async () => {
    await viewer(app.page).locator("[data-slot=floating-notes-close]").focus();
    await app.page.keyboard.press("Tab");
    await expect.poll(() => body().evaluate((el) => el === document.activeElement)).toBe(true);
    const steps: [string, "down" | "up"][] = [
      ["PageDown", "down"],
      ["ArrowDown", "down"],
      ["PageUp", "up"],
    ];
    for (const [key, way] of steps) {
      const before = await scrolled();
      await app.page.keyboard.press(key);
      const after = expect.poll(scrolled, { message: `${key} scrolls ${way}` });
      await (way === "down" ? after.toBeGreaterThan(before) : after.toBeLessThan(before));
    }
    // The page has handled every key by now: none of them moved the slide.
    await caughtUp(app.page);
    await expect.poll(() => currentSlide(app)).toBe(0);

    // The next slide's note is shown from its start.
    await expect.poll(scrolled).toBeGreaterThan(0);
    await app.page.keyboard.press("ArrowRight");
    await until(async () => (await currentSlide(app)) === 1, "slide 2");
    await until(async () => (await body().innerText()).startsWith("Second 1:"), "slide 2's note");
    await expect.poll(scrolled).toBe(0);
  });
});

describe("the page", () => {
  it("logged no failure of its own", () => {
    // (The sandboxed thumbnail frames report their blocked scripts; those are not the interface's.)
    expect(app.console.filter((line) => line.type === "pageerror" || line.text.startsWith("Failed to"))).toEqual([]);
  });
});
