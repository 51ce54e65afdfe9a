// How library paths are shown. A user's home folder ("/Users/name" or "/home/name") reads as "~".

const HOME_PREFIX = /^\/(?:Users|home)\/[^/]+/;

function withSlashes(path: string): string {
  return path.replaceAll("\\", "/");
}

// The folder of a library entry, ending in "/": "~/talks/" for /home/ann/talks/x.html, the address
// without its last segment for a web address, "/" for a bare file name.
export function toDirectoryLabel(path: string): string {
  const pieces = withSlashes(path).split("/");
  pieces.pop();
  return `${pieces.join("/").replace(HOME_PREFIX, "~")}/`;
}

// A watched folder as shown in the settings: /home/me/Decks reads ~/Decks, /home/me alone ~.
export function toDisplayPath(folder: string): string {
  return withSlashes(folder).replace(HOME_PREFIX, "~");
}

// The file's own name for the delete question: the last segment, or the whole path without one.
export function fileNameForQuestion(path: string): string {
  const normalized = withSlashes(path);
  const name = normalized.slice(normalized.lastIndexOf("/") + 1);
  return name === "" ? path : name;
}

export function deleteQuestion(path: string): string {
  return `Delete "${fileNameForQuestion(path)}" from disk? This cannot be undone.`;
}
