// The presenter view at the window's default size and at its smallest: the control bar's rows,
// measured by the boxes of its controls; and a drag over the presenter's chrome, which selects
// no text, while the notes editor's text can still be selected.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import { presentDeck, removeDeckCopies, until } from "./present-support";

let app: App;

/** The control bar's layout: its rows of controls, and the dividers shown or hidden in each. */
const barLayout = () =>
  app.page.locator("[data-slot=control-bar]").evaluate((bar) => {
    const shown = [...bar.children].filter((el) => el.getClientRects().length > 0);
    const rows: { top: number; bottom: number; items: string[] }[] = [];
    for (const el of shown) {
      const box = el.getBoundingClientRect();
      const divider = el.getAttribute("data-slot") === "bar-divider";
      const name = divider ? (getComputedStyle(el).visibility === "hidden" ? "hidden |" : "|") : "controls";
      const row = rows.find((r) => box.top < r.bottom && r.top < box.bottom);
      if (row) row.items.push(name);
      else rows.push({ top: box.top, bottom: box.bottom, items: [name] });
    }
    const buttons = [...bar.querySelectorAll("button")].map((b) => b.getBoundingClientRect());
    const inner = bar.getBoundingClientRect();
    return {
      rows: rows.map((r) => r.items.join(" ")),
      inside: buttons.every((b) => b.left >= inner.left && b.right <= inner.right),
      squares: buttons.every((b) => Math.round(b.width) === 36 && Math.round(b.height) === 36),
    };
  });

beforeAll(async () => {
  app = await launchApp();
  await presentDeck(app, "present-basic.html");
  // Slide 2 has no image slots: the bar holds only its own controls.
  await app.callStore("navigateSlide", 1);
  await until(async () => (await app.page.locator("[data-slot=slide-counter]").textContent()) === "2 / 5", "slide 2");
  await until(async () => (await app.page.locator("[data-slot=slot-buttons]").count()) === 0, "no slot buttons");
});

afterAll(async () => {
  await app?.close();
  await removeDeckCopies();
});

describe("presenter view layout", () => {
  it("the control bar fits one row at 1200 x 800 and two at 900 x 600, the slide panel shown", async () => {
    await expect.poll(() => app.page.locator("[data-slot=thumbnail-column]").count()).toBe(1);
    await app.page.setViewportSize({ width: 1200, height: 800 });
    await expect.poll(barLayout).toEqual({ rows: ["controls | controls | controls | controls | controls"], inside: true, squares: true });

    // The divider the wrap leaves at the end of the first row is hidden there.
    await app.page.setViewportSize({ width: 900, height: 600 });
    await expect
      .poll(barLayout)
      .toEqual({ rows: ["controls | controls hidden |", "controls | controls | controls"], inside: true, squares: true });

    await app.page.setViewportSize({ width: 1200, height: 800 });
    await expect.poll(async () => (await barLayout()).rows).toHaveLength(1);
  });

  it("a drag over the stage and the chrome selects nothing; the notes editor's text can be selected", async () => {
    const page = app.page;
    expect(((await app.storeState()) as { laserPointerEnabled: boolean }).laserPointerEnabled).toBe(false);
    // Every change of the selection, in order.
    await page.evaluate(() => {
      const seen: string[] = [];
      (window as unknown as { selections: string[] }).selections = seen;
      document.addEventListener("selectionchange", () => seen.push(String(document.getSelection())));
    });
    const selections = () => page.evaluate(() => (window as unknown as { selections: string[] }).selections);

    const drag = async (from: { x: number; y: number }, to: { x: number; y: number }) => {
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 5 });
      await page.mouse.move(to.x, to.y, { steps: 5 });
      await page.mouse.up();
    };
    const stage = (await page.locator("[data-slot=stage-inner]").evaluate((el) => el.parentElement!.getBoundingClientRect().toJSON())) as DOMRect;
    const bar = (await page.locator("[data-slot=control-bar]").boundingBox())!;
    // Across the stage, over the thumbnails, up to the top bar; and from the control bar across the stage.
    await drag({ x: stage.x + stage.width * 0.8, y: stage.y + stage.height * 0.8 }, { x: 5, y: 5 });
    await drag({ x: bar.x + bar.width / 2, y: bar.y + bar.height / 2 }, { x: stage.x + stage.width * 0.7, y: stage.y + 10 });

    // Then text typed into the notes editor, selected with the mouse.
    const editor = page.locator("[data-slot=notes-editor-content] p").first();
    await editor.click();
    await page.keyboard.type("Selectable notes");
    await expect.poll(() => editor.innerText()).toBe("Selectable notes");
    const text = (await editor.boundingBox())!;
    await drag({ x: text.x + 1, y: text.y + text.height / 2 }, { x: text.x + text.width - 1, y: text.y + text.height / 2 });
    await until(async () => (await selections()).some((s) => s.includes("Selectable notes")), "the notes selected");
    // Nothing but (a part of) the notes' text was ever selected, once every selection change queued is in.
    await caughtUp(page);
    expect((await selections()).filter((s) => !"Selectable notes".includes(s.trim()))).toEqual([]);
    await expect.poll(() => page.evaluate(() => String(document.getSelection()))).toContain("Selectable notes");
  });

  it("a selection may begin in the notes, but not on the chrome nor while a press on the chrome lasts", async () => {
    const page = app.page;
    // Whether a selection beginning at the element would go ahead (a selectstart not prevented).
    const begins = (selector: string) =>
      page.evaluate((sel) => {
        const event = new Event("selectstart", { bubbles: true, cancelable: true });
        document.querySelector(sel)!.dispatchEvent(event);
        return !event.defaultPrevented;
      }, selector);
    const notes = "[data-slot=notes-editor-content] p";
    const chrome = ["[data-slot=stage-inner]", "[data-slot=control-bar]", "[data-slot=thumbnail-strip]", "[data-slot=deck-name]"];
    expect(await Promise.all(chrome.map(begins))).toEqual([false, false, false, false]);
    await expect.poll(() => begins(notes)).toBe(true);

    // WebKit lets a drag from the chrome select the text it reaches; the press holds that back.
    const stage = (await page.locator("[data-slot=stage-inner]").boundingBox())!;
    await page.mouse.move(stage.x + stage.width * 0.9, stage.y + stage.height * 0.5);
    await page.mouse.down();
    await expect.poll(() => begins(notes)).toBe(false);
    await page.mouse.up();
    await expect.poll(() => begins(notes)).toBe(true);
  });
});
