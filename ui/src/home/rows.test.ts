import { describe, expect, it } from "vitest";
import {
  buildRows,
  detailText,
  noMatchText,
  pageOf,
  pagerPosition,
  pagerRange,
  showsSlideCount,
  type LibraryRow,
} from "./rows";
import { deck } from "./testDecks";


const decks = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => deck(`/${prefix}/${i}.html`));
const view = (rows: LibraryRow[]) => rows.map((row) => `${row.source[0]}:${row.path}`);

describe("buildRows", () => {
  it("puts recent rows first, tags each with its source and keeps the backend's order", () => {
    expect(view(buildRows([deck("/r/b.html"), deck("/r/a.html")], [deck("/w/z.html"), deck("/w/y.html")]))).toEqual([
      "r:/r/b.html",
      "r:/r/a.html",
      "w:/w/z.html",
      "w:/w/y.html",
    ]);
  });

  it("lists a deck that is both recent and watched once, as its recent row", () => {
    const recent = [deck("/d/a.html", { slide_count: 7 })];
    const rows = buildRows(recent, [deck("/d/b.html"), deck("/d/a.html"), deck("/d/b.html")]);
    expect(view(rows)).toEqual(["r:/d/a.html", "w:/d/b.html"]);
    expect(rows[0].slide_count).toBe(7);
  });

  it("compares paths exactly", () => {
    expect(view(buildRows([deck("/d/A.html")], [deck("/d/a.html"), deck("/d/A.html/")]))).toEqual([
      "r:/d/A.html",
      "w:/d/a.html",
      "w:/d/A.html/",
    ]);
  });

  it("caps each list separately, then drops the watched repeats of the capped recent rows", () => {
    const recent = decks("r", 6);
    const watched = [deck("/r/0.html"), ...decks("w", 5)];
    const rows = buildRows(recent, watched, { limit: 5 });
    expect(view(rows)).toEqual([
      ...[0, 1, 2, 3, 4].map((i) => `r:/r/${i}.html`),
      ...[0, 1, 2, 3].map((i) => `w:/w/${i}.html`),
    ]);
    // A watched deck that is recent but beyond the cap of the recent list is kept as watched.
    expect(view(buildRows(recent, [deck("/r/5.html")], { limit: 5 })).at(-1)).toBe("w:/r/5.html");
  });

  it.each([
    ["matches the name ignoring case", "DECK", ["r:/x/Deck-One.html", "w:/y/my-deck.htm"]],
    ["matches the name only, not the folder", "talks", []],
    ["an empty text keeps every row", "", ["r:/x/Deck-One.html", "r:/talks/other.html", "w:/y/my-deck.htm"]],
  ])("search %s", (_name, searchQuery, expected) => {
    const recent = [deck("/x/Deck-One.html"), deck("/talks/other.html")];
    expect(view(buildRows(recent, [deck("/y/my-deck.htm")], { searchQuery }))).toEqual(expected);
  });

  it("applies the cap after the search", () => {
    const recent = ["a1", "b1", "a2", "a3"].map((name) => deck(`/r/${name}.html`));
    expect(view(buildRows(recent, [], { searchQuery: "a", limit: 2 }))).toEqual(["r:/r/a1.html", "r:/r/a2.html"]);
  });

  it("builds 5,000 watched rows with their repeats dropped", () => {
    const watched = [...decks("w", 5000), ...decks("w", 10)];
    const rows = buildRows(decks("w", 3), watched);
    expect(rows).toHaveLength(5000);
    expect(rows[3]).toMatchObject({ path: "/w/3.html", source: "watched" });
  });
});

describe("paging", () => {
  const rows = Array.from({ length: 25 }, (_, i) => i);

  it.each([
    [0, [0, 9], "1–10 of 25", "1 / 3"],
    [1, [10, 19], "11–20 of 25", "2 / 3"],
    [2, [20, 24], "21–25 of 25", "3 / 3"],
  ])("page %i of 25 rows by 10", (page, [first, last], range, position) => {
    const shown = pageOf(rows, page, 10);
    expect([shown.rows[0], shown.rows.at(-1), shown.rows.length]).toEqual([first, last, last - first + 1]);
    expect(shown.count).toBe(3);
    expect(pagerRange(page, shown.length, rows.length)).toBe(range);
    expect(pagerPosition(page, shown.count)).toBe(position);
  });

  it("shows all rows on one page without a page size, and nothing past the last page", () => {
    expect(pageOf(rows, 0)).toEqual({ rows, length: 25, count: 1 });
    expect(pageOf(rows, 3, 10).rows).toEqual([]);
    expect(pageOf([], 0, 10)).toEqual({ rows: [], length: 10, count: 0 });
  });
});

describe("row texts", () => {
  it("says what a search did not match", () => {
    expect(noMatchText("q3 review")).toBe('No slides matching "q3 review"');
  });

  it.each([
    ["recent with a count", { source: "recent", slide_count: 12 }, true],
    ["recent with one slide", { source: "recent", slide_count: 1 }, true],
    ["recent without a count", { source: "recent", slide_count: 0 }, false],
    ["watched", { source: "watched", slide_count: 12 }, false],
  ] as const)("%s shows the count: %s", (_name, extra, expected) => {
    expect(showsSlideCount({ ...deck("/d/a.html"), ...extra })).toBe(expected);
  });

  it.each([
    ["folder only", { slide_count: 0, last_opened: "" }, true, "", "~/talks/"],
    ["count and date", { slide_count: 12, last_opened: "2026-03-07T10:00:00Z" }, true, "Mar 7", "~/talks/ · 12 slides · Mar 7"],
    ["one slide", { slide_count: 1, last_opened: "" }, true, "", "~/talks/ · 1 slides"],
    ["count hidden", { slide_count: 12, last_opened: "2026-03-07T10:00:00Z" }, false, "Mar 7", "~/talks/ · Mar 7"],
  ])("detail line: %s", (_name, extra, showCount, date, expected) => {
    expect(detailText("~/talks/", deck("/d/a.html", extra), showCount, date)).toBe(expected);
  });
});
