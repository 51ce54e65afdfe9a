// The rows of the library list: recent files and watched-folder decks, filtered, capped, tagged
// with their source and de-duplicated, then cut into pages. Built on every render, so each step
// is one pass over the rows.

// One deck as the backend answers it (recent entry or watched-folder scan row).
export interface RecentFile {
  path: string;
  name: string;
  last_opened: string;
  slide_count: number;
  format: string | null;
}

export type RowSource = "recent" | "watched";

export interface LibraryRow extends RecentFile {
  source: RowSource;
}

export interface RowOptions {
  searchQuery?: string;
  limit?: number;
}

export function buildRows(recent: RecentFile[], watched: RecentFile[], options: RowOptions = {}): LibraryRow[] {
  const query = (options.searchQuery ?? "").toLowerCase();
  const limit = options.limit;
  const seen = new Set<string>();
  const rows: LibraryRow[] = [];
  const take = (files: RecentFile[], source: RowSource) => {
    let kept = 0;
    for (const file of files) {
      if (limit !== undefined && kept >= limit) break;
      if (query !== "" && !file.name.toLowerCase().includes(query)) continue;
      // The cap counts the rows that passed the filter, also those dropped below as repeats.
      kept++;
      if (seen.has(file.path)) continue;
      seen.add(file.path);
      rows.push({ ...file, source });
    }
  };
  take(recent, "recent");
  take(watched, "watched");
  return rows;
}

export interface Page<T> {
  rows: T[];
  // Rows per page and number of pages; a list without a page size is one page.
  length: number;
  count: number;
}

export function pageOf<T>(rows: T[], page: number, pageSize?: number): Page<T> {
  const length = pageSize ?? rows.length;
  const count = length > 0 ? Math.ceil(rows.length / length) : 0;
  return { rows: rows.slice(page * length, (page + 1) * length), length, count };
}

// "11–20 of 25": the rows of the page shown, and the total.
export function pagerRange(page: number, length: number, total: number): string {
  const first = page * length + 1;
  const last = Math.min((page + 1) * length, total);
  return `${first}–${last} of ${total}`;
}

// "2 / 3": the page shown, counted from 1, and the number of pages.
export function pagerPosition(page: number, count: number): string {
  return `${page + 1} / ${count}`;
}

export function noMatchText(searchQuery: string): string {
  return `No slides matching "${searchQuery}"`;
}

// Only recent rows with a count show it; scan rows always carry 0.
export function showsSlideCount(row: LibraryRow): boolean {
  return row.source === "recent" && row.slide_count > 0;
}

// The detail line after the badge: folder, then the slide count and the date when there are any.
export function detailText(directory: string, row: RecentFile, showSlideCount: boolean, formattedDate: string): string {
  let text = directory;
  if (showSlideCount && row.slide_count > 0) text += ` · ${row.slide_count} slides`;
  if (row.last_opened !== "" && formattedDate !== "") text += ` · ${formattedDate}`;
  return text;
}
