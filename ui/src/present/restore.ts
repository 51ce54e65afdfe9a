// The presenter view's address, and how a presenter page loaded again finds the presentation where
// it was. The window loads its page again when the page's web process ends; the page then knows
// only its address and what it can ask the session. So the address keeps the deck's path, the
// server's port and, while presenting, when the timer started; the session keeps the slide.
import { fileNameOf, type PresentationSlice } from "../store/appStore";

export interface PresentSearch {
  file: string;
  port?: number;
  /** When "Start Presentation" was pressed, in milliseconds since the epoch; absent: not started. */
  since?: number;
}

/** What `get_presentation_state` answers. */
export interface SessionState {
  current_slide: number;
  slide_count: number;
}

function decimal(value: unknown, maxDigits: number): number | undefined {
  if (typeof value !== "string" || !new RegExp(`^\\d{1,${maxDigits}}$`).test(value)) return undefined;
  return Number(value);
}

/** The route's search read from its texts; a port or start time that is not a plain number is left out. */
export function readPresentSearch(search: Record<string, unknown>): PresentSearch {
  const read: PresentSearch = { file: typeof search.file === "string" ? search.file : "" };
  const port = decimal(search.port, 5);
  if (port !== undefined && port >= 1 && port <= 65535) read.port = port;
  const since = decimal(search.since, 15);
  if (since !== undefined) read.since = since;
  return read;
}

/**
 * The presentation a presenter page loaded again comes back to: the deck of its address on the
 * session's slide. Null when the session presents no deck. Without a port in the address the
 * given one (the store's) stays.
 */
export function restoredPresentation(
  search: PresentSearch,
  session: SessionState,
  port: number,
): PresentationSlice | null {
  if (search.file === "" || session.slide_count <= 0) return null;
  return {
    currentSlide: session.current_slide,
    slideCount: session.slide_count,
    isActive: true,
    filePath: search.file,
    fileName: fileNameOf(search.file),
    port: search.port ?? port,
  };
}
