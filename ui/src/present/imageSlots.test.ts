import { describe, expect, it } from "vitest";
import {
  firstClipboardImage,
  markSlotFilled,
  pasteTargetSlot,
  readImageSlotsMessage,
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
  it("is taken only from the local server's origin", () => {
    expect(readImageSlotsMessage(msg, "http://localhost:9527", 9527)).toBe(slots);
    expect(readImageSlotsMessage(msg, "http://localhost:9528", 9527)).toBeNull();
    expect(readImageSlotsMessage(msg, "http://127.0.0.1:9527", 9527)).toBeNull();
    expect(readImageSlotsMessage(msg, "null", 9527)).toBeNull();
  });

  it.each([null, "image-slots", { type: "image-slots" }, { type: "image-slots", slots: {} }, { type: "navigate", slots: [] }])(
    "ignores %j",
    (data) => {
      expect(readImageSlotsMessage(data, "http://localhost:9527", 9527)).toBeNull();
    },
  );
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
