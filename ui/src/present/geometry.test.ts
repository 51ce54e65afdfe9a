import { describe, expect, it } from "vitest";
import { fitScale, spotlightBackground, toStagePoint } from "./geometry";

describe("toStagePoint", () => {
  const rect = { left: 100, top: 50, width: 960, height: 540 };
  it.each([
    ["inside", 580, 320, { x: 0.5, y: 0.5 }],
    ["top left corner", 100, 50, { x: 0, y: 0 }],
    ["left of and above the overlay", 0, 0, { x: 0, y: 0 }],
    ["right of and below the overlay", 2000, 2000, { x: 1, y: 1 }],
    ["bottom right corner", 1060, 590, { x: 1, y: 1 }],
  ])("%s", (_name, cx, cy, expected) => {
    expect(toStagePoint(cx, cy, rect)).toEqual(expected);
  });

  it("gives the origin without an overlay or with an empty one", () => {
    expect(toStagePoint(5, 5, null)).toEqual({ x: 0, y: 0 });
    expect(toStagePoint(100, 50, { left: 100, top: 50, width: 0, height: 0 })).toEqual({ x: 0, y: 0 });
  });
});

describe("fitScale", () => {
  it.each([
    [960, 600, 0.5],
    [1920, 1080, 1],
    [1920, 540, 0.5],
    [3840, 3000, 2],
  ])("a %i x %i box scales by %f", (w, h, s) => {
    expect(fitScale(w, h)).toBe(s);
  });
});

describe("spotlightBackground", () => {
  it("draws a hard-edged clear circle in pixels of the 1920-wide stage", () => {
    expect(spotlightBackground({ x: 0.5, y: 0.25 }, 0.12)).toBe(
      "radial-gradient(circle 230.39999999999998px at 50% 25%, transparent 100%, rgba(0,0,0,0.75) 100%)",
    );
    expect(spotlightBackground({ x: 0, y: 1 }, 0.2)).toBe(
      "radial-gradient(circle 384px at 0% 100%, transparent 100%, rgba(0,0,0,0.75) 100%)",
    );
  });
});
