// Ageing of the laser trail: a segment is fully opaque for LASER_HOLD_MS, then fades to nothing
// over LASER_FADE_MS; points older than both together are dropped from the front.

import { LASER_FADE_MS, LASER_HOLD_MS, LASER_MAX_AGE_MS } from "./constants";

export interface TrailPoint {
  x: number;
  y: number;
  t: number;
}

export interface TrailSegment {
  from: TrailPoint;
  to: TrailPoint;
  alpha: number;
}

/** Removes, in place, the points at the front that are more than LASER_MAX_AGE_MS old. */
export function pruneTrail(trail: TrailPoint[], now: number): void {
  let drop = 0;
  while (drop < trail.length && now - trail[drop].t > LASER_MAX_AGE_MS) drop++;
  if (drop > 0) trail.splice(0, drop);
}

/** Opacity of a segment whose newer end is `age` ms old. */
export function trailOpacity(age: number): number {
  if (age < LASER_HOLD_MS) return 1;
  return 1 - (age - LASER_HOLD_MS) / LASER_FADE_MS;
}

/** The segments still to draw: from each point to the next, the newer end's age deciding. */
export function trailSegments(trail: readonly TrailPoint[], now: number): TrailSegment[] {
  const segments: TrailSegment[] = [];
  for (let i = 1; i < trail.length; i++) {
    const alpha = trailOpacity(now - trail[i].t);
    if (alpha > 0) segments.push({ from: trail[i - 1], to: trail[i], alpha });
  }
  return segments;
}
