import { describe, expect, it } from "vitest";
import {
  firstClipboardImage,
  markSlotFilled,
  pasteTargetSlot,
  MAX_IMAGE_SLOTS,
  readImageSlotsMessage,
  sameSlots,
  slotsOfSlide,
  uploadFileName,
} from "./imageSlots";

const slots = [
  { id: "hero", slide: 0, hasImage: true },
  { id: "logo", slide: 0, hasImage: false },
  { id: "chart", slide: 2, hasImage: false },
  { id: "hero", slide: 3, hasImage: true },
];

describe("image-slots window message", () => {
  const msg = { type: "image-slots", slots };
  const local = "http://localhost:9527";
  const read = (data: unknown, slideCount = 5) => readImageSlotsMessage(data, local, 9527, slideCount);

  it("is taken only from the local server's origin", () => {
    expect(readImageSlotsMessage(msg, "http://localhost:9527", 9527, 5)).toEqual(slots);
    expect(readImageSlotsMessage(msg, "http://localhost:9528", 9527, 5)).toBeNull();
    expect(readImageSlotsMessage(msg, "http://127.0.0.1:9527", 9527, 5)).toBeNull();
    expect(readImageSlotsMessage(msg, "null", 9527, 5)).toBeNull();
  });

  it.each([null, "image-slots", { type: "image-slots" }, { type: "image-slots", slots: {} }, { type: "navigate", slots: [] }])(
    "ignores %j",
    (data) => {
      expect(read(data)).toBeNull();
    },
  );

  const good = { id: "hero", slide: 1, hasImage: false };
  it.each([
    ["null", null],
    ["a number", 7],
    ["a text", "hero"],
    ["a list", ["hero", 1, false]],
    ["no id", { slide: 1, hasImage: false }],
    ["an empty id", { ...good, id: "" }],
    ["an id of 65 characters", { ...good, id: "a".repeat(65) }],
    ["an id with a blank", { ...good, id: "hero image" }],
    ["an id with a dot", { ...good, id: "hero.png" }],
    ["an id with a non-ASCII letter", { ...good, id: "héro" }],
    ["an id that is a number", { ...good, id: 5 }],
    ["no slide", { id: "hero", hasImage: false }],
    ["slide -1 (no data-slide in the deck)", { ...good, slide: -1 }],
    ["slide NaN", { ...good, slide: Number.NaN }],
    ["a slide past the deck", { ...good, slide: 5 }],
    ["a fractional slide", { ...good, slide: 1.5 }],
    ["slide as text", { ...good, slide: "1" }],
    ["hasImage as text", { ...good, hasImage: "false" }],
    ["no hasImage", { id: "hero", slide: 1 }],
  ])("drops an entry with %s and keeps the others", (_name, entry) => {
    expect(read({ type: "image-slots", slots: [good, entry, { ...good, id: "logo" }] })).toEqual([good, { ...good, id: "logo" }]);
  });

  it("keeps ids of 64 characters with letters, digits, - and _, and copies only the three members", () => {
    const id = "Az09-_".repeat(10) + "abcd";
    expect(id).toHaveLength(64);
    expect(read({ type: "image-slots", slots: [{ id, slide: 4, hasImage: true, extra: "x" }] })).toEqual([
      { id, slide: 4, hasImage: true },
    ]);
  });

  it("reads no more than the first entries of a long list", () => {
    const many = Array.from({ length: 100_000 }, (_, i) => ({ id: `s${i}`, slide: 0, hasImage: false }));
    const taken = read({ type: "image-slots", slots: many })!;
    expect(taken).toHaveLength(MAX_IMAGE_SLOTS);
    expect(taken.at(-1)!.id).toBe(`s${MAX_IMAGE_SLOTS - 1}`);
    // A list that claims a huge length holds only holes to read.
    expect(read({ type: "image-slots", slots: new Array(2 ** 31) })).toEqual([]);
  });

  it("a deck without slides has no slots", () => {
    expect(read(msg, 0)).toEqual([]);
  });

  it("sameSlots compares entries in order", () => {
    expect(sameSlots(slots, slots.map((s) => ({ ...s })))).toBe(true);
    expect(sameSlots(slots, [...slots].reverse())).toBe(false);
    expect(sameSlots(slots, slots.slice(1))).toBe(false);
    expect(sameSlots(slots, markSlotFilled(slots, "logo"))).toBe(false);
  });
});

describe("slot choice", () => {
  it("a slide's slots keep list order", () => {
    expect(slotsOfSlide(slots, 0).map((s) => s.id)).toEqual(["hero", "logo"]);
    expect(slotsOfSlide(slots, 1)).toEqual([]);
  });

  it("a paste goes to the first empty slot, or to the first when all are filled", () => {
    expect(pasteTargetSlot(slotsOfSlide(slots, 0))?.id).toBe("logo");
    expect(pasteTargetSlot([slots[0], { ...slots[1], hasImage: true }])?.id).toBe("hero");
    expect(pasteTargetSlot([])).toBeNull();
  });

  it("an upload marks every entry of that id filled, in a new list", () => {
    const next = markSlotFilled(slots, "chart");
    expect(next).not.toBe(slots);
    expect(next.map((s) => s.hasImage)).toEqual([true, false, true, true]);
    expect(slots[2].hasImage).toBe(false);
  });
});

describe("clipboard images", () => {
  const item = (type: string, file: string | null) => ({ type, getAsFile: () => file });
  it("takes the first image item, and stops there even when it gives no file", () => {
    expect(firstClipboardImage([item("text/plain", "t"), item("image/png", "a"), item("image/jpeg", "b")])).toBe("a");
    expect(firstClipboardImage([item("image/png", null), item("image/jpeg", "b")])).toBeNull();
    expect(firstClipboardImage([item("text/html", "h")])).toBeNull();
  });
});

describe("upload file name", () => {
  it.each([
    ["photo.PNG", "image/png", "photo.PNG"],
    ["", "image/png", "image.png"],
    ["image", "image/jpeg", "image.jpg"],
    ["blob", "image/svg+xml", "image.svg"],
    [".png", "image/webp", "image.webp"],
    ["", "image/bmp", ""],
  ])("%j of type %s is sent as %j", (name, type, sent) => {
    expect(uploadFileName(name, type)).toBe(sent);
  });
});
