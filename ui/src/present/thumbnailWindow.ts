// Which thumbnails load their slide page: the visible ones and THUMB_PRELOAD_RADIUS around each.

import { THUMB_PRELOAD_RADIUS } from "./constants";

export interface VisibilityChange {
  index: number;
  isIntersecting: boolean;
}

/** The visible set after the reported changes; the same set object when nothing changed. */
export function applyVisibility(visible: ReadonlySet<number>, changes: readonly VisibilityChange[]): ReadonlySet<number> {
  let next: Set<number> | null = null;
  for (const { index, isIntersecting } of changes) {
    const current = next ?? visible;
    if (isIntersecting && !current.has(index)) {
      next ??= new Set(visible);
      next.add(index);
    } else if (!isIntersecting && current.has(index)) {
      next ??= new Set(visible);
      next.delete(index);
    }
  }
  return next ?? visible;
}

export function framesToLoad(visible: ReadonlySet<number>, radius: number = THUMB_PRELOAD_RADIUS): Set<number> {
  const load = new Set<number>();
  for (const i of visible) {
    for (let j = i - radius; j <= i + radius; j++) load.add(j);
  }
  return load;
}
