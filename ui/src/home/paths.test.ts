import { describe, expect, it } from "vitest";
import { deleteQuestion, fileNameForQuestion, toDirectoryLabel } from "./paths";

describe("toDirectoryLabel", () => {
  it.each([
    ["/Users/ann/talks/x.html", "~/talks/"],
    ["/home/ann/talks/x.html", "~/talks/"],
    ["/home/me/x.html", "~/"],
    ["/Users/me/x.html", "~/"],
    ["/tmp/x.html", "/tmp/"],
    ["x.html", "/"],
    ["/x.html", "/"],
    ["https://example.com/talks/deck.html", "https://example.com/talks/"],
    ["C:\\decks\\talk.html", "C:/decks/"],
    ["\\home\\ann\\a\\b.html", "~/a/"],
    // Only a leading home folder counts, and only with a name after it.
    ["/data/home/ann/x.html", "/data/home/ann/"],
    ["/home/x.html", "/home/"],
    ["/Users//x.html", "/Users//"],
    ["/homes/ann/x.html", "/homes/ann/"],
  ])("%s shows %s", (path, label) => {
    expect(toDirectoryLabel(path)).toBe(label);
  });
});

describe("the delete question", () => {
  it.each([
    ["/decks/talk.html", "talk.html"],
    ["C:\\decks\\talk.html", "talk.html"],
    ["talk.html", "talk.html"],
    ["/decks/", "/decks/"],
  ])("names %s as %s", (path, name) => {
    expect(fileNameForQuestion(path)).toBe(name);
  });

  it("quotes the name", () => {
    expect(deleteQuestion("/d/a b.html")).toBe('Delete "a b.html" from disk? This cannot be undone.');
  });
});
