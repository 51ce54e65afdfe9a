// Window messages that the deck's page in the stage sends the presenter view: a forged or endless
// "image-slots" list is read for its well-formed entries only, and the view keeps working, its
// layout as it was.
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchApp, type App } from "./fixture";
import { presentDeck, removeDeckCopies, stageFrame, until, type Presenting } from "./present-support";

let app: App;
let deck: Presenting;

const slotButtons = () =>
  app.page.locator("[data-slot=control-bar] button").evaluateAll((bs) =>
    bs.map((b) => b.getAttribute("title") ?? "").filter((t) => t.startsWith("Upload image") || t.startsWith("Replace image")),
  );
const heights = () =>
  app.page.evaluate(() => {
    const height = (slot: string) => Math.round(document.querySelector(`[data-slot=${slot}]`)!.getBoundingClientRect().height);
    return { bar: height("control-bar"), stage: height("stage-column") - height("control-bar") };
  });
const currentSlide = async () => ((await app.storeState()) as { presentation: { currentSlide: number } }).presentation.currentSlide;

beforeAll(async () => {
  app = await launchApp();
  deck = await presentDeck(app, "present-basic.html");
});

afterAll(async () => {
  await app?.close();
  await removeDeckCopies();
});

it("a forged or huge slot list from the stage's page neither breaks, freezes nor pushes the stage away", async () => {
  const page = app.page;
  const stage = await stageFrame(page, deck.port);
  await until(async () => (await slotButtons()).length === 2, "the deck's own slots");
  const post = (slots: unknown[]) => stage.evaluate((list) => parent.postMessage({ type: "image-slots", slots: list }, "*"), slots);
  const six = Array.from({ length: 6 }, (_, i) => ({ id: `s${i}`, slide: 0, hasImage: false }));
  await post(six);
  await until(async () => (await slotButtons()).length === 6, "six slots");
  const sixHigh = await heights();

  // Entries that are not slots of this deck are dropped; the view goes on.
  await post([
    null,
    7,
    "hero",
    { id: "hero image", slide: 0, hasImage: false },
    { id: "x".repeat(65), slide: 0, hasImage: false },
    { id: "late", slide: 5, hasImage: false },
    { id: "half", slide: 0.5, hasImage: false },
    { id: "flag", slide: 0, hasImage: "yes" },
    { id: "hero", slide: 0, hasImage: true },
  ]);
  await until(async () => (await slotButtons()).length === 1, "the one well-formed entry");
  await expect.poll(() => slotButtons()).toEqual(['Replace image "hero"']);

  // A hundred thousand slots on the first slide: a bounded row of buttons.
  await stage.evaluate(() =>
    parent.postMessage({ type: "image-slots", slots: Array.from({ length: 100_000 }, (_, i) => ({ id: `s${i}`, slide: 0, hasImage: false })) }, "*"),
  );
  await until(async () => (await slotButtons()).length === 256, "the first 256 slots");
  // No more room than six slots take, but for the row's own scroll bar.
  await expect.poll(async () => (await heights()).bar - sixHigh.bar).toBeLessThanOrEqual(8);
  await expect.poll(async () => sixHigh.stage - (await heights()).stage).toBeLessThanOrEqual(8);

  await page.locator("body").click({ position: { x: 5, y: 5 } });
  await page.keyboard.press("ArrowRight");
  await until(async () => (await currentSlide()) === 1, "the next slide");
  await until(async () => (await slotButtons()).length === 0, "no slots on slide 2");
  await expect.poll(() => page.locator("[data-slot=presenter-view]").count()).toBe(1);
  await expect.poll(async () => (await page.locator("body").innerText()).includes("Something went wrong")).toBe(false);
  expect(app.console.filter((line) => line.type === "pageerror")).toEqual([]);
});
