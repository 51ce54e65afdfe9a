// The lines the library says above its rows when a stored list could not be read.
import { FOLDER_LIST_SUBJECT } from "../settings/folderPaths";
import { unreadableFileLine } from "../shell/storedFiles";

const RECENT_LIST_SUBJECT = "The list of recent decks (recent.json)";

// The rejection of a settled call, or undefined when it answered.
export function settledError(answer: PromiseSettledResult<unknown>): unknown {
  return answer.status === "rejected" ? answer.reason : undefined;
}

// One line per list that could not be read: the recent decks (get_recent_files) and the watched
// folders (get_watched_folders); undefined where the list was read.
export function libraryNotices(recentError: unknown, foldersError: unknown): string[] {
  const lines: string[] = [];
  if (recentError !== undefined) lines.push(unreadableFileLine(RECENT_LIST_SUBJECT, recentError));
  if (foldersError !== undefined) lines.push(unreadableFileLine(FOLDER_LIST_SUBJECT, foldersError));
  return lines;
}

export interface HomeSearch {
  /** One line the home screen shows on arrival: why the window brought it back in place of a page. */
  notice?: string;
}

/** The home route's search read from its texts. */
export function readHomeSearch(search: Record<string, unknown>): HomeSearch {
  return typeof search.notice === "string" && search.notice !== "" ? { notice: search.notice } : {};
}
