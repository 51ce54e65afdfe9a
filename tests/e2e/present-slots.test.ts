// Image slots from the presenter view (upload through the control bar, paste) and the slide
// thumbnails of a long deck.
import { readdir, rename, rm, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import { openAudience, PNG_BYTES, presentDeck, stageFrame, until, type Audience, type Presenting, removeDeckCopies } from "./present-support";

let app: App;
let deck: Presenting;
let audience: Audience;

const slotButtons = () =>
  app.page.locator("[data-slot=control-bar] button").evaluateAll((bs) =>
    bs.map((b) => b.getAttribute("title") ?? "").filter((t) => t.startsWith("Upload image") || t.startsWith("Replace image")),
  );
const uploadNotice = () =>
  app.page.evaluate(() => document.querySelector("[data-slot=upload-notice]")?.textContent ?? null);
const manifest = async () => (await fetch(`http://localhost:${deck.port}/image-manifest`)).json();
const currentSlide = async () => ((await app.storeState()) as { presentation: { currentSlide: number } }).presentation.currentSlide;

async function goToSlide(index: number) {
  await app.callStore("navigateSlide", index);
  await until(async () => (await currentSlide()) === index, `slide ${index}`);
}

/** Marks the stage's frame element, so a rebuilt stage can be told from the old one. */
const markStage = () => app.page.locator("[data-slot=stage-inner] iframe").evaluate((f) => f.setAttribute("data-probe", "old"));
const stageIsOld = async () => (await app.page.locator('[data-slot=stage-inner] iframe[data-probe="old"]').count()) === 1;

/** Pastes a clipboard holding the given items into the document; answers whether it was taken. */
function paste(items: { type: string; text?: string; png?: boolean }[]) {
  return app.page.evaluate(
    ([list, bytes]) => {
      const data = new DataTransfer();
      for (const item of list) {
        if (item.png) data.items.add(new File([new Uint8Array(bytes)], "image.png", { type: item.type }));
        else data.items.add(item.text ?? "", item.type);
      }
      const event = new ClipboardEvent("paste", { clipboardData: data, cancelable: true, bubbles: true });
      document.body.dispatchEvent(event);
      return event.defaultPrevented;
    },
    [items, [...PNG_BYTES]] as const,
  );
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

describe("image slots", () => {
  it("shows one button per slot of the current slide, from the stage's report", async () => {
    await until(async () => (await slotButtons()).length === 2, "slot buttons");
    await expect.poll(() => slotButtons()).toEqual(['Upload image "hero"', 'Upload image "logo"']);
    await goToSlide(1);
    await until(async () => (await slotButtons()).length === 0, "no slot buttons");
    await goToSlide(2);
    await until(async () => (await slotButtons()).length === 1, "one slot button");
    await expect.poll(() => slotButtons()).toEqual(['Upload image "chart"']);
    await goToSlide(0);
  });

  it("takes the slot list only from the stage's origin", async () => {
    await app.page.evaluate(() =>
      window.postMessage({ type: "image-slots", slots: [{ id: "fake", slide: 0, hasImage: false }] }, "*"),
    );
    await caughtUp(app.page);
    expect(await slotButtons()).toEqual(['Upload image "hero"', 'Upload image "logo"']);
  });

  it("an image chosen for a slot reaches the slot, the manifest and the audience", async () => {
    const page = app.page;
    await markStage();
    const [chooser] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.locator('button[title=\'Upload image "hero"\']').click(),
    ]);
    await expect.poll(() => page.locator("[data-slot=slot-file-input]").getAttribute("accept")).toBe(
      "image/png,image/jpeg,image/gif,image/webp,image/svg+xml",
    );
    await chooser.setFiles({ name: "Photo.PNG", mimeType: "image/png", buffer: PNG_BYTES });
    await until(async () => (await slotButtons())[0] === 'Replace image "hero"', "hero filled");
    await expect.poll(() => stageIsOld()).toBe(false);
    await expect.poll(() => manifest()).toEqual({ hero: "/slides/assets/hero.png" });
    await expect.poll(() => readdir(join(dirname(deck.deckPath), "assets"))).toEqual(["hero.png"]);
    await until(() => audience.ofType("image_updated").length === 1, "image_updated");
    expect(audience.ofType("image_updated")[0]).toEqual({ path: "/slides/assets/hero.png", slot: "hero", type: "image_updated" });
    // The rebuilt stage shows the image.
    const stage = await stageFrame(page, deck.port);
    await until(async () => (await stage.locator('[data-image-slot="hero"] img.slot-image').count()) === 1, "stage image");
    await until(async () => (await audience.deck().locator('[data-image-slot="hero"] img.slot-image').count()) === 1, "audience image");
  });

  it("a pasted image goes to the first empty slot, then to the first slot", async () => {
    await until(async () => (await slotButtons()).length === 2, "slots reported again");
    expect(await paste([{ type: "text/plain", text: "x" }, { type: "image/png", png: true }])).toBe(true);
    await until(async () => (await slotButtons())[1] === 'Replace image "logo"', "logo filled");
    await expect.poll(() => manifest()).toEqual({ hero: "/slides/assets/hero.png", logo: "/slides/assets/logo.png" });
    await until(async () => (await slotButtons()).length === 2, "slots reported again");
    expect(await paste([{ type: "image/png", png: true }])).toBe(true);
    await until(() => audience.ofType("image_updated").length === 3, "third upload");
    expect(audience.ofType("image_updated")[2]).toMatchObject({ slot: "hero" });
  });

  it("leaves a paste of text, or of an image on a slide without slots, alone", async () => {
    expect(await paste([{ type: "text/plain", text: "hello" }])).toBe(false);
    await goToSlide(1);
    await until(async () => (await slotButtons()).length === 0, "no slots");
    // Not taken: the handler that would upload it let the event pass.
    expect(await paste([{ type: "image/png", png: true }])).toBe(false);
    await caughtUp(app.page);
    expect(audience.ofType("image_updated")).toHaveLength(3);
  });

  it("a refused upload leaves the slot button and the stage as they were", async () => {
    const page = app.page;
    await goToSlide(2);
    await until(async () => (await slotButtons()).length === 1, "chart slot");
    await markStage();
    const [chooser] = await Promise.all([
      page.waitForEvent("filechooser"),
      page.locator('button[title=\'Upload image "chart"\']').click(),
    ]);
    const answered = page.waitForResponse((response) => new URL(response.url()).pathname === "/upload-image");
    await chooser.setFiles({ name: "chart.png", mimeType: "image/png", buffer: Buffer.from("not an image") });
    expect((await answered).ok()).toBe(false);
    await expect.poll(() => uploadNotice()).toBe("Image upload failed: File content does not match extension");
    expect(await slotButtons()).toEqual(['Upload image "chart"']);
    expect(await stageIsOld()).toBe(true);
    expect(Object.keys(await manifest())).toEqual(["hero", "logo"]);
  });

  it("says by the slot buttons why the server could not store the image, until the next try", async () => {
    const page = app.page;
    const assets = join(dirname(deck.deckPath), "assets");
    const choose = async () => {
      const [chooser] = await Promise.all([
        page.waitForEvent("filechooser"),
        page.locator('button[title=\'Upload image "chart"\']').click(),
      ]);
      await chooser.setFiles({ name: "chart.png", mimeType: "image/png", buffer: PNG_BYTES });
    };
    // The folder for the deck's images cannot be made: a file is in its place.
    await rename(assets, `${assets}.kept`);
    await writeFile(assets, "");
    try {
      await choose();
      await expect.poll(() => uploadNotice()).toMatch(/^Image upload failed: Failed to create assets dir: \S.*$/);
      expect(await slotButtons()).toEqual(['Upload image "chart"']);
    } finally {
      await rm(assets, { force: true });
      await rename(`${assets}.kept`, assets);
    }
    await choose();
    await until(async () => (await slotButtons())[0] === 'Replace image "chart"', "chart filled");
    expect(await uploadNotice()).toBeNull();
  });
});

describe("thumbnails of a long deck", () => {
  const loaded = () =>
    app.page.locator("[data-slot=thumbnail-strip] iframe").evaluateAll((fs) =>
      fs.map((f) => Number(f.closest("[data-slide-index]")!.getAttribute("data-slide-index"))),
    );
  // The thumbnails that intersect the strip's box grown by 100 px above and below.
  const intersecting = () =>
    app.page.locator("[data-slot=thumbnail-strip]").evaluate((strip) => {
      const r = strip.getBoundingClientRect();
      return [...strip.querySelectorAll("[data-slide-index]")]
        .filter((t) => {
          const b = t.getBoundingClientRect();
          return b.bottom >= r.top - 100 && b.top <= r.bottom + 100;
        })
        .map((t) => Number(t.getAttribute("data-slide-index")));
    });
  // The frames that should be alive: the intersecting thumbnails and two on each side. The
  // layout may still be settling (a new deck, a scroll), so both sides are read on every poll.
  const expected = async () => {
    const seen = await intersecting();
    if (seen.length === 0) return [];
    const first = Math.max(0, seen[0] - 2);
    const last = Math.min(29, seen.at(-1)! + 2);
    return Array.from({ length: last - first + 1 }, (_, i) => first + i);
  };
  const expectWindow = async () => {
    let want: number[] = [];
    let have: number[] = [];
    try {
      await until(async () => {
        [want, have] = [await expected(), await loaded()];
        return want.length > 0 && JSON.stringify(want) === JSON.stringify(have);
      }, "frame window");
    } finally {
      if (JSON.stringify(want) !== JSON.stringify(have)) console.log(`frame window: want ${want}, have ${have}`);
    }
    expect(have).toEqual(want);
  };

  it("loads only the frames near the visible thumbnails and follows the current slide", async () => {
    await audience.close();
    deck = await presentDeck(app, "present-30.html");
    audience = await openAudience(deck.port);
    expect(deck.slideCount).toBe(30);
    await until(async () => (await loaded()).length > 0, "first frames");
    await expectWindow();
    const count = (await loaded()).length;
    console.log(`thumbnail frames alive with 30 slides at 1200 x 800: ${count}`);
    expect(count).toBeLessThan(16);

    await app.page.keyboard.press("End");
    await until(async () => (await intersecting()).includes(29), "last thumbnail in view");
    await expectWindow();
    await expect.poll(async () => (await loaded()).includes(0)).toBe(false);
    await expect.poll(() => app.page.locator('[data-slide-index="0"]').textContent()).toBe("11");
  });

  it("shows the mic badge while a slide has a recording", async () => {
    const badge = app.page.locator('[data-slide-index="27"] [data-slot=audio-badge]');
    await expect.poll(() => badge.count()).toBe(0);
    await app.callStore("markAudioAvailable", 27, true);
    await expect.poll(() => badge.count()).toBe(1);
    await app.callStore("markAudioAvailable", 27, false);
    await expect.poll(() => badge.count()).toBe(0);
  });
});
