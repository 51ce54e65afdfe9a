import { describe, expect, it } from "vitest";
import { toDisplayPath } from "./folderPaths";

describe("toDisplayPath", () => {
  it.each([
    ["/Users/me/Decks", "~/Decks"],
    ["/home/me/Decks", "~/Decks"],
    ["/Users/me", "~"],
    ["/home/me", "~"],
    ["/home/me/", "~/"],
    ["/Volumes/Talks", "/Volumes/Talks"],
    ["/tmp", "/tmp"],
    ["/Users/", "/Users/"],
    ["samples", "samples"],
    ["\\Users\\me\\Decks", "~/Decks"],
  ])("%s shows %s", (folder, shown) => {
    expect(toDisplayPath(folder)).toBe(shown);
  });
});
