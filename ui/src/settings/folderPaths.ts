// How folders are shown. A user's home folder ("/Users/name" or "/home/name") reads as "~".

const HOME_PREFIX = /^\/(?:Users|home)\/[^/]+/;

export function withSlashes(path: string): string {
  return path.replaceAll("\\", "/");
}

// A watched folder as shown in the settings: /home/me/Decks reads ~/Decks, /home/me alone ~.
export function toDisplayPath(folder: string): string {
  return withSlashes(folder).replace(HOME_PREFIX, "~");
}

// What the watched folders' list is called where it cannot be read.
export const FOLDER_LIST_SUBJECT = "The list of watched folders (folders.json)";
