// A wrapping bar of controls and dividers: a divider that the wrap leaves at the start or the end
// of a row separates nothing there, so it is hidden (kept in its place, so the wrap stays as it is).

export interface BarItem {
  divider: boolean;
  /** The vertical extent of the item's box. */
  top: number;
  bottom: number;
}

const sameRow = (a: BarItem, b: BarItem) => a.top < b.bottom && b.top < a.bottom;

/** For each item: true for a divider without a neighbour on its own row at both sides. */
export function rowEdgeDividers(items: readonly BarItem[]): boolean[] {
  return items.map((item, i) => {
    if (!item.divider) return false;
    const before = items[i - 1];
    const after = items[i + 1];
    return before === undefined || after === undefined || !sameRow(before, item) || !sameRow(item, after);
  });
}
