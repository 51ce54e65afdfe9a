import { describe, expect, it } from "vitest";
import { type BarItem, rowEdgeDividers } from "./barRows";

// Rows 36 px high, 4 px apart; dividers 24 px high, centred in their row.
const control = (row: number): BarItem => ({ divider: false, top: row * 40, bottom: row * 40 + 36 });
const divider = (row: number): BarItem => ({ divider: true, top: row * 40 + 6, bottom: row * 40 + 30 });

describe("dividers at the edge of a row", () => {
  it.each([
    ["one row: every divider stands between controls", [control(0), divider(0), control(0), divider(0), control(0)], [false, false, false, false, false]],
    ["a divider left at the end of the first row", [control(0), divider(0), control(1), divider(1), control(1)], [false, true, false, false, false]],
    ["a divider carried to the start of the second row", [control(0), divider(1), control(1)], [false, true, false]],
    ["three rows", [control(0), divider(0), control(1), divider(1), control(2)], [false, true, false, true, false]],
    ["dividers first or last in the bar", [divider(0), control(0), divider(0)], [true, false, true]],
  ])("%s", (_name, items, hidden) => {
    expect(rowEdgeDividers(items)).toEqual(hidden);
  });
});
