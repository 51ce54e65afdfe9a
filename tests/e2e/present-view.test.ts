// The presenter view on a running deck: layout, navigation by keys, buttons and thumbnails with
// an audience page following, the top bar's buttons, the key map, the hotkey reveal, the colour
// popover, zen mode, the timer and leaving.
import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, WORK_DIR, type App } from "./fixture";
import { activeSlide, goTo, openAudience, presentDeck, stageFrame, until, type Audience, type Presenting, removeDeckCopies } from "./present-support";

let app: App;
let deck: Presenting;
let audience: Audience;

interface State {
  presentation: { currentSlide: number; slideCount: number; isActive: boolean };
  laserPointerEnabled: boolean;
  currentTool: string;
  toolColor: string;
  spotlightSize: number;
  clearCanvasFlag: number;
  toggleRecordingFlag: number;
  showHotkeys: boolean;
}
const state = async () => (await app.storeState()) as unknown as State;
const button = (title: string) => app.page.locator(`button[title="${title}"]`);

/** Waits until the presenter, the stage and the audience page all show the slide. */
async function showsSlide(slide: number) {
  await until(async () => (await state()).presentation.currentSlide === slide, `currentSlide ${slide}`);
  const stage = await stageFrame(app.page, deck.port);
  await until(async () => (await activeSlide(stage)) === slide, `stage on slide ${slide}`);
  await until(async () => (await activeSlide(audience.deck())) === slide, `audience on slide ${slide}`);
  expect(audience.ofType("navigate").at(-1)).toEqual({ type: "navigate", slide });
}

beforeAll(async () => {
  app = await launchApp();
  deck = await presentDeck(app, "present-basic.html");
  audience = await openAudience(deck.port);
});

afterAll(async () => {
  await audience?.close();
  await app?.close();
  await removeDeckCopies();
});

describe("presenter view", () => {
  it("lays out the top bar, thumbnails, stage with its control bar, and the notes column", async () => {
    const page = app.page;
    await expect.poll(() => page.locator("[data-slot=deck-name]").textContent()).toBe("present-basic.html");
    await expect.poll(() => page.locator("[data-slot=slide-position]").textContent()).toBe("Slide 1 of 5");
    await expect.poll(() => page.locator("[data-slot=slide-counter]").textContent()).toBe("1 / 5");
    await expect.poll(() => page.locator("[data-slot=presentation-timer]").textContent()).toBe("00:00");
    await expect.poll(() => page.locator("[data-slot=thumbnail-strip] [data-slide-index]").count()).toBe(5);
    const frame = page.locator("[data-slot=stage-inner] iframe");
    await expect.poll(() => frame.getAttribute("title")).toBe("Slide 1");
    await expect.poll(() => frame.getAttribute("src")).toBe(`http://localhost:${deck.port}/?preview=true&slide=0`);
    await expect.poll(() => page.locator("[data-slot=notes-panel]").count()).toBe(1);
    const layout = () => page.locator("[data-slot=presenter-body]").evaluate((el) => getComputedStyle(el).gridTemplateColumns);
    await expect.poll(async () => (await layout()).split(" ")).toHaveLength(3);
    const columns = await layout();
    expect(columns.startsWith("180px")).toBe(true);
    expect(columns.endsWith("280px")).toBe(true);

    // The 1920 x 1080 frame is fitted into the stage's box and centred in it.
    const stageBox = async () => (await page.locator("[data-slot=stage-inner]").boundingBox())!;
    await expect.poll(async () => ((box) => box.width / box.height)(await stageBox())).toBeCloseTo(16 / 9, 2);
    const outer = await page.locator("[data-slot=stage-inner]").evaluate((el) => el.parentElement!.getBoundingClientRect().toJSON());
    const inner = await page.locator("[data-slot=stage-inner]").boundingBox();
    expect(inner!.width / inner!.height).toBeCloseTo(16 / 9, 2);
    expect(Math.min(outer.width / inner!.width, outer.height / inner!.height)).toBeCloseTo(1, 2);
    expect(inner!.x + inner!.width / 2).toBeCloseTo(outer.x + outer.width / 2, 0);
    expect(inner!.y + inner!.height / 2).toBeCloseTo(outer.y + outer.height / 2, 0);

    // Every control is inside the bar.
    const bar = (await page.locator("[data-slot=control-bar]").boundingBox())!;
    for (const b of await page.locator("[data-slot=control-bar] button").all()) {
      const box = (await b.boundingBox())!;
      expect(box.x >= bar.x && box.x + box.width <= bar.x + bar.width).toBe(true);
    }

    await until(async () => (await page.locator("[data-slot=thumbnail-strip] iframe").count()) === 5, "thumbnail frames");
    await page.waitForTimeout(500);
    const artifacts = join(WORK_DIR, "artifacts");
    await mkdir(artifacts, { recursive: true });
    await page.screenshot({ path: join(artifacts, "present-view.png") });
  });

  it("navigates with the keys, and the stage and the audience follow", async () => {
    await app.page.locator("body").click({ position: { x: 5, y: 5 } });
    for (const [key, slide] of [
      ["ArrowRight", 1],
      [" ", 2],
      ["ArrowLeft", 1],
      ["End", 4],
      ["ArrowRight", 4],
      ["Home", 0],
      ["ArrowLeft", 0],
    ] as const) {
      await app.page.keyboard.press(key === " " ? "Space" : key);
      await showsSlide(slide);
    }
    await expect.poll(() => app.page.locator("[data-slot=stage-inner] iframe").getAttribute("title")).toBe("Slide 1");
  });

  it("space and arrows do not scroll the page", async () => {
    const prevented = await app.page.evaluate(() => {
      const seen: boolean[] = [];
      const probe = (e: KeyboardEvent) => seen.push(e.defaultPrevented);
      window.addEventListener("keydown", probe);
      for (const key of [" ", "ArrowRight", "r", "l", "Escape"]) window.dispatchEvent(new KeyboardEvent("keydown", { key, cancelable: true }));
      window.removeEventListener("keydown", probe);
      return seen;
    });
    expect(prevented).toEqual([true, true, true, false, false]);
    // Space and Right, pressed before the first answer, both count.
    await showsSlide(2);
    await app.page.keyboard.press("Home");
    await showsSlide(0);
  });

  it("keys typed into an editable element or a text field stay there", async () => {
    const page = app.page;
    await page.evaluate(() => {
      const editable = document.createElement("div");
      editable.id = "probe-editable";
      editable.contentEditable = "true";
      const input = document.createElement("input");
      input.id = "probe-input";
      document.body.append(editable, input);
    });
    const before = await state();
    const navigates = audience.ofType("navigate").length;
    await page.locator("#probe-editable").click();
    await page.keyboard.press("Space");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("l");
    await expect.poll(async () => (await page.locator("#probe-editable").textContent())!.replace(/\u00a0/g, " ")).toBe(" l");
    await page.locator("#probe-input").click();
    await page.keyboard.type(" c p");
    await expect.poll(() => page.locator("#probe-input").inputValue()).toBe(" c p");
    // A key pressed outside the fields comes after them: once its slide is shown everywhere, a
    // slide change from the keys typed above would have reached the audience before it.
    await page.locator("body").click({ position: { x: 5, y: 5 } });
    await page.keyboard.press("ArrowRight");
    await showsSlide(1);
    expect(audience.ofType("navigate").slice(navigates)).toEqual([{ type: "navigate", slide: 1 }]);
    const after = await state();
    expect([after.laserPointerEnabled, after.clearCanvasFlag, after.currentTool]).toEqual([
      before.laserPointerEnabled,
      before.clearCanvasFlag,
      before.currentTool,
    ]);
    await page.evaluate(() => {
      document.getElementById("probe-editable")!.remove();
      document.getElementById("probe-input")!.remove();
    });
    await page.keyboard.press("Home");
    await showsSlide(0);
  });

  it("navigates with the control bar and the thumbnails", async () => {
    await button("Next slide").click();
    await showsSlide(1);
    await button("Last slide (End)").click();
    await showsSlide(4);
    await button("Previous slide").click();
    await showsSlide(3);
    await button("First slide (Home)").click();
    await showsSlide(0);
    await app.page.locator('[data-slot=thumbnail-strip] [data-slide-index="2"]').click();
    await showsSlide(2);
    await expect.poll(() => app.page.locator('[data-slot=thumbnail-strip] [aria-current="true"]').getAttribute("data-slide-index")).toBe("2");
    await expect.poll(() => app.page.locator("[data-slot=slide-position]").textContent()).toBe("Slide 3 of 5");
    await app.page.keyboard.press("Home");
    await showsSlide(0);
  });

  it("the tool keys switch the overlay and the tools", async () => {
    const page = app.page;
    const tools = async () => {
      const s = await state();
      return [s.laserPointerEnabled, s.currentTool, s.spotlightSize];
    };
    await expect.poll(() => tools()).toEqual([false, "laser", 1]);
    await page.keyboard.press("l");
    await expect.poll(() => tools()).toEqual([true, "laser", 1]);
    await expect.poll(() => page.locator("[data-slot=drawing-overlay]").count()).toBe(1);
    await expect.poll(() => button("Laser pointer (L)").getAttribute("aria-pressed")).toBe("true");
    await page.keyboard.press("l");
    await expect.poll(() => tools()).toEqual([false, "laser", 1]);
    await expect.poll(() => page.locator("[data-slot=drawing-overlay]").count()).toBe(0);
    await page.keyboard.press("p");
    await expect.poll(() => tools()).toEqual([true, "pen", 1]);
    await page.keyboard.press("1");
    await expect.poll(() => tools()).toEqual([true, "pen", 1]);
    await page.keyboard.press("s");
    await page.keyboard.press("3");
    await expect.poll(() => tools()).toEqual([true, "spotlight", 2]);
    await page.keyboard.press("2");
    await page.keyboard.press("z");
    await expect.poll(() => tools()).toEqual([true, "zoom", 1]);
    await page.keyboard.press("Escape");
    await expect.poll(() => tools()).toEqual([false, "zoom", 1]);
    await until(() => audience.ofType("zoom").length > 0, "zoom withdrawn");
    expect(audience.ofType("zoom").at(-1)).toEqual({ type: "zoom", visible: false });
    const flags = await state();
    await page.keyboard.press("r");
    await page.keyboard.press("c");
    await expect.poll(async () => (await state()).toggleRecordingFlag).toBe(flags.toggleRecordingFlag + 1);
    await expect.poll(async () => (await state()).clearCanvasFlag).toBe(flags.clearCanvasFlag + 1);
    await until(() => audience.draws("clear").length === 1, "clear on the audience");
    await page.keyboard.press("h");
    await page.keyboard.press("e");
    await page.keyboard.press("L"); // upper case does nothing
    await expect.poll(() => tools()).toEqual([true, "eraser", 1]);
    await page.keyboard.press("Escape");
    await expect.poll(() => tools()).toEqual([false, "eraser", 1]);
  });

  it("holding Control shows the key letters on the tool buttons", async () => {
    const pen = button("Pen (P)");
    await expect.poll(() => pen.textContent()).toBe("edit");
    await app.page.keyboard.down("Control");
    await until(async () => (await pen.textContent()) === "P", "key letters");
    await expect.poll(() => button("Clear annotations (C)").textContent()).toBe("C");
    await app.page.keyboard.up("Control");
    await until(async () => (await pen.textContent()) === "edit", "icons again");
    await app.page.keyboard.down("Control");
    await until(async () => (await state()).showHotkeys, "hotkeys shown");
    await app.page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await until(async () => !(await state()).showHotkeys, "hotkeys hidden on blur");
    await app.page.keyboard.up("Control");
  });

  it("the colour popover picks a colour, stays open for it and closes from outside or on Escape", async () => {
    const page = app.page;
    const popover = page.locator("[data-slot=color-popover]");
    await button("Color picker").click();
    await expect.poll(() => popover.locator("button").evaluateAll((bs) => bs.map((b) => b.getAttribute("title")))).toEqual([
      "#ff0000",
      "#ff6b00",
      "#facc15",
      "#22c55e",
      "#3b82f6",
      "#a855f7",
      "#ffffff",
    ]);
    await popover.locator('button[title="#22c55e"]').click();
    await expect.poll(async () => (await state()).toolColor).toBe("#22c55e");
    await expect.poll(() => popover.count()).toBe(1);
    await expect.poll(() => popover.locator('button[aria-pressed="true"]').getAttribute("title")).toBe("#22c55e");
    await expect.poll(async () => (await state()).currentTool).toBe("eraser");
    await page.locator("[data-slot=presenter-top-bar]").click({ position: { x: 400, y: 24 } });
    await expect.poll(() => popover.count()).toBe(0);

    // Escape with the popover open only closes it; the next one deactivates the tools.
    await page.keyboard.press("s");
    await button("Color picker").click();
    await page.keyboard.press("Escape");
    await expect.poll(() => popover.count()).toBe(0);
    await expect.poll(async () => (await state()).laserPointerEnabled).toBe(true);
    const hidden = audience.ofType("spotlight").length;
    await page.keyboard.press("Escape");
    await expect.poll(async () => (await state()).laserPointerEnabled).toBe(false);
    await until(() => audience.ofType("spotlight").length === hidden + 1, "spotlight withdrawn");
    expect(audience.ofType("spotlight").at(-1)).toEqual({ type: "spotlight", visible: false });
  });

  it("the tips popover lists the shortcuts, and Escape closes it and deactivates the tools", async () => {
    const page = app.page;
    await page.keyboard.press("l");
    await page.locator('button[title="Tips & Shortcuts"]').click();
    const tips = page.locator('[role=dialog][aria-label="Tips & Shortcuts"] li');
    await expect.poll(() => tips.count()).toBe(12);
    const rows = await tips.allTextContents();
    expect(rows[0]).toBe("Hold to reveal hotkeysCtrl");
    expect(rows[9]).toBe("Spotlight size1 2 3");
    expect(rows[11]).toBe("Zoom audience font size⌘+/⌘−");
    await page.keyboard.press("Escape");
    await expect.poll(() => page.locator('[role=dialog][aria-label="Tips & Shortcuts"]').count()).toBe(0);
    await expect.poll(async () => (await state()).laserPointerEnabled).toBe(false);
  });

  it("zen mode and the slide panel change the columns", async () => {
    const page = app.page;
    const columns = () => page.locator("[data-slot=presenter-body]").evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(" ").length);
    await button("Toggle slide panel").click();
    await expect.poll(() => columns()).toBe(2);
    await expect.poll(() => page.locator("[data-slot=thumbnail-column]").count()).toBe(0);
    await button("Zen mode — hide notes panel").click();
    await expect.poll(() => columns()).toBe(1);
    await expect.poll(() => page.locator("[data-slot=notes-panel]").count()).toBe(0);
    await button("Toggle slide panel").click();
    await expect.poll(() => columns()).toBe(1);
    await button("Exit zen mode").click();
    await expect.poll(() => columns()).toBe(3);
    await expect.poll(() => page.locator("[data-slot=notes-panel]").count()).toBe(1);
  });

  it("opens the audience window and the audience page in the browser", async () => {
    await app.harness.clearRecords();
    await app.page.getByRole("button", { name: "Audience Window" }).click();
    await app.page.getByRole("button", { name: "Browser" }).click();
    // The two are separate commands, answered in either order.
    await expect
      .poll(async () => (await app.harness.records()).map((r) => r.op).filter((op) => op === "create_window" || op === "open_url").sort())
      .toEqual(["create_window", "open_url"]);
    const records = await app.harness.records();
    expect(records.find((r) => r.op === "create_window")).toMatchObject({
      label: "audience",
      url: `http://localhost:${deck.port}/audience`,
    });
    expect(records.find((r) => r.op === "open_url")).toEqual({ op: "open_url", url: `http://localhost:${deck.port}/audience` });
  });

  it("the timer runs from Start Presentation, freezes at End and restarts from zero", async () => {
    const page = app.page;
    const timer = page.locator("[data-slot=presentation-timer]");
    await page.clock.install({ time: new Date("2026-03-01T09:30:00Z") });
    await page.clock.pauseAt(new Date("2026-03-01T09:31:00Z"));
    await page.getByRole("button", { name: "Start Presentation" }).click();
    await expect.poll(() => page.locator("[data-slot=thumbnail-column]").count()).toBe(0);
    await page.clock.runFor(61_000);
    await expect.poll(() => timer.textContent()).toBe("01:01");
    await page.getByRole("button", { name: "End Presentation" }).click();
    await expect.poll(() => page.locator("[data-slot=thumbnail-column]").count()).toBe(1);
    await page.clock.runFor(5_000);
    await caughtUp(page);
    expect(await timer.textContent()).toBe("01:01");
    await page.getByRole("button", { name: "Start Presentation" }).click();
    await expect.poll(() => timer.textContent()).toBe("00:00");
    await page.clock.runFor(3_599_000);
    await expect.poll(() => timer.textContent()).toBe("59:59");
    await page.getByRole("button", { name: "End Presentation" }).click();
  });

  it("a reload while presenting comes back on the session's slide, still presenting, and moves no audience", async () => {
    const page = app.page;
    await app.callStore("navigateSlide", 2);
    await showsSlide(2);
    await page.getByRole("button", { name: "Start Presentation" }).click();
    const since = () => new URL(page.url()).searchParams.get("since");
    await expect.poll(() => since() !== null).toBe(true);
    const started = since();
    const heard = audience.messages.length;

    await page.reload();
    await page.waitForFunction(() => "__KESTROVA_STORE__" in window);
    await expect.poll(() => page.locator("[data-slot=slide-position]").textContent()).toBe("Slide 3 of 5");
    expect(since()).toBe(started);
    await expect.poll(() => page.getByRole("button", { name: "End Presentation" }).count()).toBe(1);
    await expect.poll(() => page.locator("[data-slot=thumbnail-column]").count()).toBe(0);
    const stage = await stageFrame(page, deck.port);
    await until(async () => (await activeSlide(stage)) === 2, "stage on slide 2");
    expect(audience.messages.slice(heard)).toEqual([]);

    await page.keyboard.press("ArrowRight");
    await showsSlide(3);
    await page.getByRole("button", { name: "End Presentation" }).click();
    await expect.poll(since).toBeNull();
  });

  it("goes back at once without a deck, and Back stops the presentation and returns", async () => {
    const page = app.page;
    const here = page.url();
    await goTo(app, "/present?file=");
    await until(() => page.url() === here, "back at the presenter view");
    await page.getByRole("button", { name: "Back" }).click();
    await until(() => new URL(page.url()).pathname === "/", "back at home");
    await expect.poll(async () => (await state()).presentation.isActive).toBe(false);
    const answer = () => fetch(`http://localhost:${deck.port}/image-manifest`).then((r) => r.status).catch(() => "refused");
    await expect.poll(async () => (await answer()) === 200).toBe(false);
  });
});
