import { describe, expect, it } from "vitest";
import { pruneTrail, trailOpacity, trailSegments } from "./laserTrail";

describe("laser trail ageing", () => {
  it.each([
    [0, 1],
    [1499, 1],
    [1500, 1],
    [1900, 0.5],
    [2300, 0],
    [2700, -0.5],
  ])("a segment %i ms old has opacity %f", (age, alpha) => {
    expect(trailOpacity(age)).toBeCloseTo(alpha, 10);
  });

  it("drops only the front points older than 2300 ms", () => {
    const trail = [
      { x: 0, y: 0, t: 0 },
      { x: 0, y: 0, t: 699 },
      { x: 0, y: 0, t: 700 },
      { x: 0, y: 0, t: 100 }, // out of order: kept, the front decides
      { x: 0, y: 0, t: 2900 },
    ];
    pruneTrail(trail, 3000);
    expect(trail.map((p) => p.t)).toEqual([700, 100, 2900]);
  });

  it("fades the trail from its tail and leaves out segments that have faded away", () => {
    const now = 10_000;
    const trail = [
      { x: 0, y: 0, t: now - 2300 },
      { x: 0.1, y: 0, t: now - 2200 },
      { x: 0.2, y: 0, t: now - 1600 },
      { x: 0.3, y: 0, t: now - 10 },
    ];
    const segs = trailSegments(trail, now);
    expect(segs.map((s) => [s.from.x, s.to.x])).toEqual([
      [0, 0.1],
      [0.1, 0.2],
      [0.2, 0.3],
    ]);
    expect(segs.map((s) => s.alpha)).toEqual([0.125, 0.875, 1]);
    trail[1].t = now - 2300;
    expect(trailSegments(trail, now).map((s) => s.from.x)).toEqual([0.1, 0.2]);
  });
});
