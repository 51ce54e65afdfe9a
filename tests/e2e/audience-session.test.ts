// The audience page against the real server: the wrapper page, the deck page's session (greeting,
// reports, navigation) and everything the presenter draws over it, then a reload onto a new deck.
import { rm } from "node:fs/promises";
import { dirname } from "node:path";
import type { Browser, BrowserContext, Frame } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Harness } from "./fixture";
import {
  activeSlide,
  canvasPixel,
  copyDeck,
  draw,
  invokeOk,
  launchBrowser,
  openAudience,
  paintedPixels,
  present,
  presentationState,
  styleOf,
  until,
  uploadImage,
  type AudiencePage,
} from "./audience-support";

let harness: Harness;
let browser: Browser;
let context: BrowserContext;
let audience: AudiencePage;
let port: number;
let deckPath: string;

beforeAll(async () => {
  harness = await Harness.start();
  deckPath = await copyDeck("audience-active.html");
  ({ port } = await present(harness, deckPath));
  browser = await launchBrowser();
  // A 1280 x 720 window on a 2560 x 1440 screen.
  context = await browser.newContext({
    viewport: { width: 1280, height: 720 },
    screen: { width: 2560, height: 1440 },
    deviceScaleFactor: 1,
  });
  audience = await openAudience(context, port);
});

afterAll(async () => {
  await browser?.close();
  await harness?.close();
  if (deckPath) await rm(dirname(deckPath), { recursive: true, force: true });
});

const deck = (): Frame => audience.deck();
/** Where the wrapper page shows the deck's frame: left, top, width and height. */
const frameBox = () =>
  audience.page.evaluate(() => {
    const r = document.getElementById("s")!.getBoundingClientRect();
    return [r.left, r.top, r.width, r.height].map((v) => Math.round(v));
  });

describe("the wrapper page", () => {
  it("frames the deck page at 1920 x 1080, scaled to fit and centred", async () => {
    await expect.poll(() => deck().evaluate(() => [innerWidth, innerHeight])).toEqual([1920, 1080]);
    await expect.poll(() => frameBox()).toEqual([0, 0, 1280, 720]);
  });

  it("refits when the window is resized, with bars where there is room to spare", async () => {
    await audience.page.setViewportSize({ width: 800, height: 800 });
    await until(
      async () => (await audience.page.evaluate(() => Math.round(document.getElementById("s")!.getBoundingClientRect().width))) === 800,
      "the frame to refit",
    );
    await expect.poll(() => frameBox()).toEqual([0, 175, 800, 450]);
    await audience.page.setViewportSize({ width: 1280, height: 720 });
  });
});

describe("the session", () => {
  it("is greeted with the current slide and reports its slide count and viewport", async () => {
    const [first] = audience.log.sockets;
    expect(first!.received[0]).toEqual({ type: "navigate", slide: 0 });
    // Viewport: the screen's width times the pixel ratio, and nine sixteenths of it.
    expect(first!.sent.slice(0, 2)).toEqual([
      { type: "slideCount", count: 4 },
      { type: "viewport", width: 2560, height: 1440 },
    ]);
    await expect.poll(() => presentationState(harness)).toEqual({ current_slide: 0, slide_count: 4 });
    await expect.poll(() => harness.events).toContainEqual({ event: "audience-viewport", payload: [2560, 1440] });
  });

  it("follows navigate_slide, clamping an index past the end to the last slide", async () => {
    await invokeOk(harness, "navigate_slide", { index: 2 });
    await until(async () => (await activeSlide(deck())) === 2, "slide 2");
    await expect.poll(() => deck().evaluate(() => document.querySelectorAll(".slide.active").length)).toBe(1);

    await invokeOk(harness, "navigate_slide", { index: 99 });
    await until(async () => (await activeSlide(deck())) === 3, "the last slide");
    await expect.poll(async () => (await presentationState(harness)).current_slide).toBe(99);

    await invokeOk(harness, "navigate_slide", { index: 0 });
    await until(async () => (await activeSlide(deck())) === 0, "slide 0");
  });
});

describe("the presenter's marks", () => {
  it("shows the laser dot where the cursor is, and hides it", async () => {
    await invokeOk(harness, "broadcast_cursor", { x: 0.25, y: 0.5, visible: true });
    await until(async () => (await styleOf(deck(), "laser-pointer", "opacity")) === "1", "the laser dot");
    const centre = () =>
      deck().evaluate(() => {
        const r = document.getElementById("laser-pointer")!.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];
      });
    await expect.poll(centre).toEqual([480, 540]);

    await invokeOk(harness, "broadcast_cursor", { x: 0.9, y: 0.9, visible: false });
    await until(async () => (await styleOf(deck(), "laser-pointer", "opacity")) === "0", "the dot to hide");
    await expect.poll(() => styleOf(deck(), "laser-pointer", "left")).toBe("25%");
  });

  it("draws pen and highlighter strokes, erases a disc and clears", async () => {
    await draw(harness, { type: "draw", action: "move", x: 0.5, y: 0.9 }); // no stroke under way
    await draw(harness, { type: "draw", action: "start", color: "#00ff00", width: 0.01, opacity: 1, x: 0.1, y: 0.1 });
    await draw(harness, { type: "draw", action: "move", x: 0.3, y: 0.1 });
    await draw(harness, { type: "draw", action: "end" });
    await until(async () => (await canvasPixel(deck(), "annotation-canvas", 0.2, 0.1))?.[3] === 255, "the pen stroke");
    await expect.poll(() => canvasPixel(deck(), "annotation-canvas", 0.2, 0.1)).toEqual([0, 255, 0, 255]);
    await expect.poll(() => canvasPixel(deck(), "annotation-canvas", 0.5, 0.9)).toEqual([0, 0, 0, 0]);

    // A highlighter stroke that doubles back on itself stays at its own opacity.
    await draw(harness, { type: "draw", action: "start", color: "#0000ff", width: 0.02, opacity: 0.4, x: 0.1, y: 0.3 });
    await draw(harness, { type: "draw", action: "move", x: 0.3, y: 0.3 });
    await draw(harness, { type: "draw", action: "move", x: 0.1, y: 0.3 });
    await draw(harness, { type: "draw", action: "end" });
    await until(async () => ((await canvasPixel(deck(), "annotation-canvas", 0.2, 0.3))?.[3] ?? 0) > 0, "the highlighter stroke");
    const marker = async () => (await canvasPixel(deck(), "annotation-canvas", 0.2, 0.3))!;
    await expect.poll(async () => (await marker()).slice(0, 3)).toEqual([0, 0, 255]);
    await expect.poll(async () => Math.abs((await marker())[3]! - 102)).toBeLessThanOrEqual(1);

    // Without colour and width: a thin red pen.
    await draw(harness, { type: "draw", action: "start", x: 0.5, y: 0.5 });
    await draw(harness, { type: "draw", action: "move", x: 0.6, y: 0.5 });
    await draw(harness, { type: "draw", action: "end" });
    await until(async () => (await canvasPixel(deck(), "annotation-canvas", 0.55, 0.5))?.[3] === 255, "the default stroke");
    await expect.poll(() => canvasPixel(deck(), "annotation-canvas", 0.55, 0.5)).toEqual([255, 0, 0, 255]);
    await expect.poll(() => canvasPixel(deck(), "annotation-canvas", 0.55, 0.51)).toEqual([0, 0, 0, 0]);

    // The eraser's width is the diameter of the disc it clears.
    await draw(harness, { type: "draw", action: "erase", x: 0.2, y: 0.1, width: 0.03 });
    await until(async () => (await canvasPixel(deck(), "annotation-canvas", 0.2, 0.1))?.[3] === 0, "the erased disc");
    await expect.poll(() => canvasPixel(deck(), "annotation-canvas", 0.2 + 0.02, 0.1)).toEqual([0, 255, 0, 255]);

    await draw(harness, { type: "draw", action: "clear" });
    await until(async () => (await paintedPixels(deck(), "annotation-canvas")) === 0, "the canvas to clear");
  });

  it("draws the laser trail on its own canvas", async () => {
    await draw(harness, { type: "draw", action: "laserStart", x: 0.1, y: 0.8 });
    await draw(harness, { type: "draw", action: "laserMove", x: 0.3, y: 0.8 });
    await until(async () => (await canvasPixel(deck(), "laser-draw-canvas", 0.2, 0.8))?.[3] === 255, "the laser trail");
    await expect.poll(() => canvasPixel(deck(), "laser-draw-canvas", 0.2, 0.8)).toEqual([255, 50, 50, 255]);
    await expect.poll(() => paintedPixels(deck(), "annotation-canvas")).toBe(0);
  });

  it("darkens all but a circle for the spotlight, and withdraws it", async () => {
    await draw(harness, { type: "spotlight", x: 0.25, y: 0.75, radius: 0.1, visible: true });
    await until(async () => (await styleOf(deck(), "spotlight-overlay", "opacity")) === "1", "the spotlight");
    await expect.poll(() => styleOf(deck(), "spotlight-overlay", "background-image")).toBe(
      "radial-gradient(192px at 25% 75%, transparent 100%, rgba(0, 0, 0, 0.75) 100%)",
    );
    // Without a radius: 0.12 of the width.
    await draw(harness, { type: "spotlight", x: 0.25, y: 0.75, visible: true });
    await until(async () => ((await styleOf(deck(), "spotlight-overlay", "background-image")) ?? "").includes("230.4px"), "the default radius");

    await draw(harness, { type: "spotlight", visible: false });
    await until(async () => (await styleOf(deck(), "spotlight-overlay", "opacity")) === "0", "the spotlight to go");
  });

  it("magnifies the current slide about the point, and removes the magnification", async () => {
    await draw(harness, { type: "zoom", x: 0.25, y: 0.5, scale: 2, visible: true });
    await until(
      async () => (await deck().evaluate(() => Math.round(document.querySelector(".slide.active")!.getBoundingClientRect().width))) === 3840,
      "the slide to magnify",
    );
    const corner = () =>
      deck().evaluate(() => {
        const r = document.querySelector(".slide.active")!.getBoundingClientRect();
        return [Math.round(r.left), Math.round(r.top)];
      });
    // 2x about (480, 540): the left edge moves to 480 - 2 * 480, the top to 540 - 2 * 540.
    await expect.poll(corner).toEqual([-480, -540]);

    await draw(harness, { type: "zoom", visible: false });
    await until(
      async () => (await deck().evaluate(() => document.querySelector<HTMLElement>(".slide.active")!.style.transform)) === "",
      "the magnification to go",
    );
  });

  it("withdraws annotations, spotlight and zoom when the slide changes", async () => {
    await draw(harness, { type: "draw", action: "start", color: "#00ff00", width: 0.01, opacity: 1, x: 0.1, y: 0.1 });
    await draw(harness, { type: "draw", action: "move", x: 0.3, y: 0.1 });
    await draw(harness, { type: "draw", action: "end" });
    await draw(harness, { type: "spotlight", x: 0.5, y: 0.5, radius: 0.2, visible: true });
    await draw(harness, { type: "zoom", x: 0.5, y: 0.5, scale: 2.5, visible: true });
    await until(async () => (await styleOf(deck(), "spotlight-overlay", "opacity")) === "1", "the marks");
    await until(async () => (await paintedPixels(deck(), "annotation-canvas")) > 0, "the stroke");

    await invokeOk(harness, "navigate_slide", { index: 1 });
    await until(async () => (await activeSlide(deck())) === 1, "slide 1");
    await expect.poll(() => paintedPixels(deck(), "annotation-canvas")).toBe(0);
    await expect.poll(() => styleOf(deck(), "spotlight-overlay", "opacity")).toBe("0");
    // The zoom came off the slide that was left.
    const transforms = () => deck().evaluate(() => [...document.querySelectorAll<HTMLElement>(".slide")].map((s) => s.style.transform));
    await expect.poll(transforms).toEqual(["", "", "", ""]);
  });
});

describe("image slots", () => {
  it("empties the placeholders of slots without an image, and shows an uploaded image in the first slot of its id", async () => {
    const placeholders = () =>
      deck().evaluate(() => [...document.querySelectorAll<HTMLElement>(".image-placeholder")].map((p) => [p.innerHTML, p.style.minHeight]));
    await expect.poll(placeholders).toEqual([
      ["", "0px"],
      ["", "0px"],
      ["", "0px"],
    ]);

    const path = await uploadImage(port, "hero");
    expect(path).toBe("/slides/assets/hero.png");
    await until(async () => deck().evaluate(() => document.querySelector("img.slot-image") !== null), "the image");
    const slots = () =>
      deck().evaluate(() =>
        [...document.querySelectorAll("[data-image-slot]")].map((slot) => {
          const img = slot.querySelector("img.slot-image");
          return {
            id: slot.getAttribute("data-image-slot"),
            src: img?.getAttribute("src") ?? null,
            alt: img?.getAttribute("alt") ?? null,
            placeholder: slot.querySelector<HTMLElement>(".image-placeholder")!.style.display,
          };
        }),
      );
    await expect.poll(async () => (await slots())[0]).toEqual({
      id: "hero",
      src: expect.stringMatching(/^\/slides\/assets\/hero\.png\?t=\d+$/),
      alt: "hero",
      placeholder: "none",
    });
    await expect.poll(async () => (await slots()).slice(1)).toEqual([
      { id: "team", src: null, alt: null, placeholder: "" },
      { id: "hero", src: null, alt: null, placeholder: "" },
    ]);
    await expect.poll(() => deck().evaluate(() => (document.querySelector("img.slot-image") as HTMLImageElement).complete)).toBe(true);
  });

  it("fills every slot the manifest lists when the page loads", async () => {
    await audience.page.reload();
    await until(async () => (await deck().evaluate(() => document.querySelectorAll("img.slot-image").length).catch(() => 0)) === 2, "both hero slots");
  });
});

describe("a new deck", () => {
  it("reloads the page onto it after stop_presentation and start_presentation", async () => {
    const socketsBefore = audience.log.sockets.length;
    await invokeOk(harness, "stop_presentation");
    const other = await copyDeck("audience-sections.html", dirname(deckPath));
    const started = await present(harness, other, port);
    expect(started).toEqual({ port, slide_count: 3 });

    await until(async () => (await deck().evaluate(() => document.title).catch(() => "")) === "Scrolling test deck", "the new deck");
    await until(() => audience.log.sockets.length > socketsBefore && audience.log.sockets.at(-1)!.sent.length >= 2, "a new session");
    expect(audience.log.sockets.at(-1)!.sent[0]).toEqual({ type: "slideCount", count: 3 });
    await expect.poll(() => presentationState(harness)).toEqual({ current_slide: 0, slide_count: 3 });

    // A deck without "active" slides is scrolled to the slide.
    await invokeOk(harness, "navigate_slide", { index: 2 });
    await until(async () => (await deck().evaluate(() => scrollY)) === 2160, "the third section");
  });
});
