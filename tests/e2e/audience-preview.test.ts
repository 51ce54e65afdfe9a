// The deck page in preview mode, framed by a host page as the presenter view's stage frames it:
// frozen on the slide it is told, chrome and navigation keys suppressed, image slots reported to
// the parent and uploadable; and decks that bring their own navigation function.
import { rm } from "node:fs/promises";
import { dirname } from "node:path";
import type { Browser, BrowserContext, Frame, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Harness } from "./fixture";
import {
  activeSlide,
  copyDeck,
  invokeOk,
  launchBrowser,
  openAudience,
  PNG_BYTES,
  present,
  recordSessions,
  until,
  type SessionLog,
} from "./audience-support";

let harness: Harness;
let browser: Browser;
let context: BrowserContext;
let port: number;
let deckPath: string;

beforeAll(async () => {
  harness = await Harness.start();
  deckPath = await copyDeck("audience-active.html");
  ({ port } = await present(harness, deckPath));
  browser = await launchBrowser();
  context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
});

afterAll(async () => {
  await browser?.close();
  await harness?.close();
  if (deckPath) await rm(dirname(deckPath), { recursive: true, force: true });
});

interface Host {
  page: Page;
  log: SessionLog;
  frame(): Frame;
  /** The window messages the framed page posted to the host. */
  messages(): Promise<{ type: string; slots?: unknown }[]>;
  post(message: unknown): Promise<void>;
}

/** A host page framing the deck page at 960 x 540, recording the messages posted to it. */
async function openHost(query: string): Promise<Host> {
  const page = await context.newPage();
  const log = recordSessions(page);
  const src = `http://localhost:${port}/${query}`;
  await page.setContent(
    `<script>window.received = []; addEventListener("message", (e) => received.push(e.data));</script>` +
      `<iframe id="stage" src="${src}" style="width:960px;height:540px;border:0"></iframe>`,
  );
  const frame = () => {
    const found = page.frames().find((f) => f.url() === src);
    if (!found) throw new Error("no deck frame");
    return found;
  };
  await until(async () => (await frame().evaluate(() => document.readyState).catch(() => "")) === "complete", "the framed deck");
  return {
    page,
    log,
    frame,
    messages: () => page.evaluate(() => (window as unknown as { received: { type: string }[] }).received),
    post: (message) =>
      page.evaluate((m) => (document.getElementById("stage") as HTMLIFrameElement).contentWindow!.postMessage(m, "*"), message),
  };
}

const imageSlots = (host: Host) => host.messages().then((all) => all.filter((m) => m.type === "image-slots"));

describe("preview mode", () => {
  let host: Host;

  beforeAll(async () => {
    host = await openHost("?preview=true&slide=2");
  });

  it("shows the slide of the address, hides the deck's chrome and opens no session", async () => {
    await until(async () => (await activeSlide(host.frame())) === 2, "slide 2");
    const chrome = () =>
      host.frame().evaluate(() => [".progress", ".slide-counter"].map((s) => getComputedStyle(document.querySelector(s)!).display));
    await expect.poll(chrome).toEqual(["none", "none"]);
  });

  it("posts the image slots to its parent once, with their slides", async () => {
    await until(async () => (await imageSlots(host)).length > 0, "the image-slots message");
    // A session would have opened when the page started, before it looked for its slots.
    expect(host.log.sockets).toHaveLength(0);
    expect(await imageSlots(host)).toEqual([
      {
        type: "image-slots",
        slots: [
          { id: "hero", slide: 0, hasImage: false },
          { id: "team", slide: 1, hasImage: false },
          { id: "hero", slide: 2, hasImage: false },
        ],
      },
    ]);
  });

  it("keeps the navigation keys and the wheel from the deck", async () => {
    await host.page.click("#stage", { position: { x: 900, y: 500 } });
    for (const key of ["ArrowRight", "ArrowLeft", "ArrowDown", "ArrowUp", "PageDown", "PageUp", "Home", "End", " ", "a"]) {
      await host.page.keyboard.press(key === " " ? "Space" : key);
    }
    await host.page.mouse.move(480, 270);
    await host.page.mouse.wheel(0, 400);
    await until(async () => (await host.frame().evaluate(() => (window as unknown as { deckWheels: boolean[] }).deckWheels.length)) > 0, "the wheel event");
    const seen = await host.frame().evaluate(() => {
      const w = window as unknown as { deckKeys: string[]; deckWheels: boolean[] };
      return { keys: w.deckKeys, wheels: [...new Set(w.deckWheels)] };
    });
    expect(seen).toEqual({ keys: ["a"], wheels: [true] });
    expect(await activeSlide(host.frame())).toBe(2);
  });

  it("goes to the slide of a navigate message, clamped to the deck", async () => {
    await host.post({ type: "navigate", slide: -3 });
    await until(async () => (await activeSlide(host.frame())) === 0, "slide 0");
    await host.post({ type: "navigate", slide: 99 });
    await until(async () => (await activeSlide(host.frame())) === 3, "the last slide");
    // Messages that are no navigation move nothing: the slides made active from here on are only
    // the one of the valid message posted after them.
    await host.frame().evaluate(() => {
      const slides = [...document.querySelectorAll(".slide")];
      const made: number[] = [];
      (window as unknown as { madeActive: number[] }).madeActive = made;
      new MutationObserver((records) => {
        for (const record of records) {
          const index = slides.indexOf(record.target as Element);
          if ((record.target as Element).classList.contains("active") && !made.includes(index)) made.push(index);
        }
      }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ["class"] });
    });
    await host.post({ type: "navigate", slide: "1" });
    await host.post({ type: "other", slide: 1 });
    await host.post({ type: "navigate", slide: 0 });
    await until(async () => (await activeSlide(host.frame())) === 0, "slide 0");
    expect(await host.frame().evaluate(() => (window as unknown as { madeActive: number[] }).madeActive)).toEqual([0]);
    await expect.poll(() => host.frame().evaluate(() => document.querySelectorAll(".slide.active").length)).toBe(1);
  });

  it("offers an upload on empty slots; a refused file restores the placeholder", async () => {
    const affordance = await host.frame().evaluate(() => {
      const slot = document.querySelector('[data-image-slot="team"]')!;
      const placeholder = slot.querySelector<HTMLElement>(".image-placeholder")!;
      const input = slot.querySelector<HTMLInputElement>("input[type=file]")!;
      return { cursor: placeholder.style.cursor, border: placeholder.style.borderStyle, accept: input.accept, shown: input.style.display };
    });
    expect(affordance).toEqual({
      cursor: "pointer",
      border: "dashed",
      accept: "image/png,image/jpeg,image/gif,image/webp,image/svg+xml",
      shown: "none",
    });

    const warnings: string[] = [];
    host.page.on("console", (m) => {
      if (m.type() === "warning") warnings.push(m.text());
    });
    await host.frame().setInputFiles('[data-image-slot="team"] input[type=file]', {
      name: "team.bmp",
      mimeType: "image/bmp",
      buffer: PNG_BYTES,
    });
    await until(() => warnings.some((w) => w.startsWith("[bridge] upload failed:")), "the refusal");
    expect(warnings).toContain("[bridge] upload failed: 400 Unsupported file type");
    await expect.poll(() => host.frame().evaluate(() => document.querySelector('[data-image-slot="team"] .image-placeholder')!.textContent)).toBe(
      "Drop the team photo",
    );
  });

  it("fills the slot with an uploaded image, which an open audience page shows as well", async () => {
    const audience = await openAudience(context, port);
    const teamImage = (frame: Frame) =>
      frame.evaluate(() => document.querySelector('[data-image-slot="team"] img.slot-image')?.getAttribute("src") ?? null);

    await host.frame().setInputFiles('[data-image-slot="team"] input[type=file]', { name: "Team.PNG", mimeType: "image/png", buffer: PNG_BYTES });
    await until(async () => (await teamImage(host.frame())) !== null, "the image in the preview");
    await expect.poll(() => teamImage(host.frame())).toMatch(/^\/slides\/assets\/team\.png\?t=\d+$/);
    await until(async () => (await teamImage(audience.deck())) !== null, "the image in the audience page");
    const first = await teamImage(audience.deck());

    // A new image for the slot replaces the old one in the audience page.
    await new Promise((r) => setTimeout(r, 5));
    await host.frame().setInputFiles('[data-image-slot="team"] input[type=file]', { name: "again.png", mimeType: "image/png", buffer: PNG_BYTES });
    await until(async () => ((await teamImage(audience.deck())) ?? first) !== first, "the replaced image");
    await expect.poll(() => audience.deck().evaluate(() => document.querySelectorAll('[data-image-slot="team"] img').length)).toBe(1);
    await expect.poll(() => audience.log.received().filter((m) => m.type === "image_updated")).toEqual([
      { path: "/slides/assets/team.png", slot: "team", type: "image_updated" },
      { path: "/slides/assets/team.png", slot: "team", type: "image_updated" },
    ]);
    await audience.page.close();

    // Loaded again, the preview reports the slot as filled.
    const again = await openHost("?preview=true&slide=0");
    await until(async () => (await imageSlots(again)).length > 0, "the image-slots message");
    await expect.poll(() => imageSlots(again)).toEqual([
      {
        type: "image-slots",
        slots: [
          { id: "hero", slide: 0, hasImage: false },
          { id: "team", slide: 1, hasImage: true },
          { id: "hero", slide: 2, hasImage: false },
        ],
      },
    ]);
    await expect.poll(() => teamImage(again.frame())).toMatch(/^\/slides\/assets\/team\.png\?t=\d+$/);
    await again.page.close();
  });

  it("is audience mode when the preview value is not exactly true", async () => {
    const other = await openHost("?preview=TRUE&slide=2");
    await until(() => other.log.sockets.length === 1, "a session");
    await expect.poll(() => other.frame().evaluate(() => getComputedStyle(document.querySelector(".progress")!).display)).toBe("block");
    // The audience page empties the placeholders of slots without an image where a preview
    // would report its slots.
    await expect
      .poll(() => other.frame().evaluate(() => document.querySelector('[data-image-slot="hero"] .image-placeholder')!.innerHTML))
      .toBe("");
    expect(await imageSlots(other)).toEqual([]);
    await other.page.close();
  });
});

describe("a deck with its own navigation function", () => {
  it("is moved by calling it with the clamped index, in both modes", async () => {
    await invokeOk(harness, "stop_presentation");
    const gotoDeck = await copyDeck("audience-goto.html", dirname(deckPath));
    expect(await present(harness, gotoDeck, port)).toEqual({ port, slide_count: 3 });

    const host = await openHost("?preview=true&slide=9");
    const calls = (frame: Frame) => frame.evaluate(() => (window as unknown as { goToCalls: number[] }).goToCalls);
    await until(async () => (await calls(host.frame())).length === 1, "the first slide");
    await host.post({ type: "navigate", slide: -3 });
    await until(async () => (await calls(host.frame())).length === 2, "the navigate message");
    await expect.poll(() => calls(host.frame())).toEqual([2, 0]);

    const audience = await openAudience(context, port);
    await invokeOk(harness, "navigate_slide", { index: 99 });
    await until(async () => (await calls(audience.deck())).length === 2, "the broadcast");
    // The greeting (slide 0), then 99 clamped to the last slide.
    await expect.poll(() => calls(audience.deck())).toEqual([0, 2]);
  });
});
