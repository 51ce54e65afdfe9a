// How library paths are shown. A user's home folder reads as "~", as in the watched folders.
import { toDisplayPath, withSlashes } from "../settings/folderPaths";

// The folder of a library entry, ending in "/": "~/talks/" for /home/ann/talks/x.html, the address
// without its last segment for a web address, "/" for a bare file name.
export function toDirectoryLabel(path: string): string {
  const pieces = withSlashes(path).split("/");
  pieces.pop();
  return `${toDisplayPath(pieces.join("/"))}/`;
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
