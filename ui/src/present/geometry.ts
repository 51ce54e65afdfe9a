// Stage geometry: mouse positions as fractions of the slide, the fit of the 1920 x 1080 frame
// into its box, and the spotlight's gradient.

import { STAGE_HEIGHT, STAGE_WIDTH } from "./constants";
import type { StagePoint } from "./messages";

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

function clamp01(v: number): number {
  if (!(v > 0)) return 0; // also NaN, from an empty rectangle
  return v > 1 ? 1 : v;
}

/** The pointer at (clientX, clientY) relative to the overlay's rectangle, clamped to [0, 1]. */
export function toStagePoint(clientX: number, clientY: number, rect: Rect | null): StagePoint {
  if (!rect) return { x: 0, y: 0 };
  return {
    x: clamp01((clientX - rect.left) / rect.width),
    y: clamp01((clientY - rect.top) / rect.height),
  };
}

/** The factor that fits the stage into a box of the given size; the smaller ratio wins. */
export function fitScale(width: number, height: number): number {
  return Math.min(width / STAGE_WIDTH, height / STAGE_HEIGHT);
}

/** Background of the spotlight layer: clear inside the circle, 75 % black outside. */
export function spotlightBackground(p: StagePoint, radius: number): string {
  const r = radius * STAGE_WIDTH;
  return `radial-gradient(circle ${r}px at ${p.x * 100}% ${p.y * 100}%, transparent 100%, rgba(0,0,0,0.75) 100%)`;
}
