// The home screen's decisions, kept apart from the DOM.

// The text of a rejection: the rejection itself when it is a text, else its message, else its
// string form.
export function errorText(rejection: unknown): string {
  if (typeof rejection === "string") return rejection;
  if (rejection instanceof Object && "message" in rejection) {
    const message = (rejection as { message: unknown }).message;
    if (typeof message === "string" && message !== "") return message;
  }
  return String(rejection);
}

const UNSUPPORTED_DECK_PHRASES = ["not a supported slide format", "not a valid", "No slides found"];

// Whether a failed open is explained on the help view (the rest is only logged). Case-sensitive.
export function isUnsupportedDeckError(text: string): boolean {
  return UNSUPPORTED_DECK_PHRASES.some((phrase) => text.includes(phrase));
}

export function isWebAddress(path: string): boolean {
  return path.startsWith("http://") || path.startsWith("https://");
}

export type UrlBoxAction =
  | { kind: "nothing" }
  // A "file://" text whose percent escapes are malformed: the action ends, the box keeps its text.
  | { kind: "malformed" }
  | { kind: "file"; path: string }
  | { kind: "download"; url: string };

const FILE_SCHEME = "file://";

// What the URL or path box does with its text. Anything but a "file://" text goes to the
// download command, which refuses what is not a web address with its own message.
export function urlBoxAction(input: string): UrlBoxAction {
  const text = input.trim();
  if (text === "") return { kind: "nothing" };
  if (!text.startsWith(FILE_SCHEME)) return { kind: "download", url: text };
  try {
    return { kind: "file", path: decodeURIComponent(text.slice(FILE_SCHEME.length)) };
  } catch {
    return { kind: "malformed" };
  }
}

// The deck of a drop: the first path ending in ".html" or ".htm" (case-sensitive).
export function firstDeckPath(paths: readonly string[] | undefined): string | undefined {
  return paths?.find((path) => path.endsWith(".html") || path.endsWith(".htm"));
}

// Command+F or Control+F opens the slide search; with Shift the key reads "F" and does not.
export function isSlideSearchKey(event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey">): boolean {
  return (event.metaKey || event.ctrlKey) && event.key === "f";
}
