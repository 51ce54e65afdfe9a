import { describe, expect, it } from "vitest";
import { applyVisibility, framesToLoad } from "./thumbnailWindow";

describe("thumbnail frames", () => {
  it("loads the visible thumbnails and two on each side", () => {
    const load = framesToLoad(new Set([10, 11, 12]));
    const inDeck = [...load].filter((i) => i >= 0 && i < 30).sort((a, b) => a - b);
    expect(inDeck).toEqual([8, 9, 10, 11, 12, 13, 14]);
    expect([...framesToLoad(new Set([0]))].filter((i) => i >= 0)).toEqual([0, 1, 2]);
    expect(framesToLoad(new Set()).size).toBe(0);
  });

  it("keeps the same set when nothing changed", () => {
    const visible = new Set([1, 2]);
    expect(applyVisibility(visible, [{ index: 1, isIntersecting: true }, { index: 5, isIntersecting: false }])).toBe(visible);
  });

  it("adds and removes by the reported entries", () => {
    const visible = new Set([1, 2]);
    const next = applyVisibility(visible, [
      { index: 1, isIntersecting: false },
      { index: 3, isIntersecting: true },
      { index: 3, isIntersecting: true },
    ]);
    expect([...next].sort()).toEqual([2, 3]);
    expect([...visible]).toEqual([1, 2]);
  });
});
