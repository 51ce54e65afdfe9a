import type { RecentFile } from "./rows";

// A library row as the backend answers it, for tests: the name is the path's last component.
export const deck = (path: string, extra: Partial<RecentFile> = {}): RecentFile => ({
  path,
  name: path.slice(path.lastIndexOf("/") + 1),
  last_opened: "",
  slide_count: 0,
  format: null,
  ...extra,
});
