// A tool the presenter leaves leaves nothing behind on the audience page: the laser dot, the
// spotlight and the zoom go when the presenter takes another tool, presses Escape or the tool's
// own key, and the laser dot goes when the slide changes.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { App } from "./fixture";
import { closePresenting, moveTo, overlayPoint, presentToAudience, until, type Audience } from "./present-support";

let app: App;
let audience: Audience;

type Trace = "laser dot" | "spotlight" | "zoom";

/** What the audience page shows of each trace: true while it is there. */
const shows: Record<Trace, () => Promise<boolean>> = {
  "laser dot": () => audience.deck().evaluate(() => document.getElementById("laser-pointer")?.style.opacity === "1"),
  spotlight: () => audience.deck().evaluate(() => document.getElementById("spotlight-overlay")?.style.opacity === "1"),
  zoom: () => audience.deck().evaluate(() => (document.querySelector(".slide.active") as HTMLElement).style.transform !== ""),
};

/** Takes the tool with its key and uses it on the stage until the audience shows its trace. */
async function showTrace(key: string, trace: Trace) {
  const page = app.page;
  await page.keyboard.press(key);
  let step = 0;
  await until(async () => {
    step += 1;
    const x = 0.3 + (step % 10) * 0.02;
    if (trace === "zoom") {
      const p = await overlayPoint(page, x, 0.6);
      await page.mouse.click(p.x, p.y);
    } else {
      await moveTo(page, x, 0.4);
    }
    return shows[trace]();
  }, `the audience to show the ${trace}`);
}

beforeAll(async () => {
  ({ app, audience } = await presentToAudience("present-basic.html"));
});

afterAll(() => closePresenting({ app, audience }));

it("leaving a tool takes its trace off the audience page, and so does a slide change for the laser dot", async () => {
  const page = app.page;
  const pen = () => page.locator('button[title="Pen (P)"]').click();
  const cases: [string, Trace, string, () => Promise<void>][] = [
    ["l", "laser dot", "the pen", () => page.keyboard.press("p")],
    ["l", "laser dot", "Escape", () => page.keyboard.press("Escape")],
    ["l", "laser dot", "its own key", () => page.keyboard.press("l")],
    ["s", "spotlight", "the laser", () => page.keyboard.press("l")],
    ["s", "spotlight", "the pen", () => page.keyboard.press("p")],
    ["z", "zoom", "the pen", () => page.keyboard.press("p")],
    ["z", "zoom", "the spotlight", () => page.keyboard.press("s")],
    ["z", "zoom", "the Pen button", pen],
  ];
  for (const [key, trace, left, leave] of cases) {
    await showTrace(key, trace);
    await leave();
    await until(async () => !(await shows[trace]()), `the ${trace} to go after ${left}`);
  }

  // A slide change: the presenter keeps the laser, the audience's dot goes until the next move.
  await page.keyboard.press("l");
  await page.locator("body").click({ position: { x: 5, y: 5 } });
  expect((await app.invoke("broadcast_cursor", { x: 0.5, y: 0.5, visible: true })).ok).toBe(true);
  await until(() => shows["laser dot"](), "the audience to show the laser dot");
  await app.callStore("navigateSlide", 1);
  await until(async () => !(await shows["laser dot"]()), "the laser dot to go with the slide change");
  await expect.poll(async () => (await app.storeState()) as Record<string, unknown>).toMatchObject({ laserPointerEnabled: true, currentTool: "laser" });
});
