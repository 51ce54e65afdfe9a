import { describe, expect, it } from "vitest";
import {
  errorText,
  firstDeckPath,
  isSlideSearchKey,
  isUnsupportedDeckError,
  isWebAddress,
  urlBoxAction,
} from "./rules";
import { libraryTips, SIDEBAR_ITEMS } from "./screen";

describe("errorText", () => {
  it.each([
    ["a text", "Failed to read file: gone", "Failed to read file: gone"],
    ["an error's message", new Error("boom"), "boom"],
    ["an error without a message", new TypeError(""), "TypeError"],
    ["an object with a message", { message: "from the shell" }, "from the shell"],
    ["a message that is not a text", { message: 3 }, "[object Object]"],
    ["null", null, "null"],
    ["a number", 42, "42"],
  ])("of %s", (_name, rejection, text) => {
    expect(errorText(rejection)).toBe(text);
  });
});

describe("isUnsupportedDeckError", () => {
  it.each([
    ["This HTML file is not a supported slide format.", true],
    ['Not a supported slide format. The HTML must use <div class="slide"> or <section class="slide"> elements.', false],
    ["'x' is not a valid directory", true],
    ["Not a valid kestrova presentation", false],
    ["No slides found in presentation.", true],
    ["no slides found", false],
    ["Failed to read file: No such file or directory", false],
    ["This file is not a supported kestrova presentation.", false],
    ["", false],
  ])("%j → %s", (text, expected) => {
    expect(isUnsupportedDeckError(text)).toBe(expected);
  });
});

describe("urlBoxAction", () => {
  it.each([
    ["", { kind: "nothing" }],
    ["   ", { kind: "nothing" }],
    ["file:///home/me/My%20Talk.html", { kind: "file", path: "/home/me/My Talk.html" }],
    ["  file:///d/a.html  ", { kind: "file", path: "/d/a.html" }],
    ["file:///d/caf%C3%A9.html", { kind: "file", path: "/d/café.html" }],
    ["file:///d/100%.html", { kind: "malformed" }],
    ["file:///d/%FF.html", { kind: "malformed" }],
    // Only the scheme at the start counts, and only written in lower case.
    ["FILE:///d/a.html", { kind: "download", url: "FILE:///d/a.html" }],
    ["https://example.com/deck.html", { kind: "download", url: "https://example.com/deck.html" }],
    ["/home/me/deck.html", { kind: "download", url: "/home/me/deck.html" }],
  ])("%j", (input, action) => {
    expect(urlBoxAction(input)).toEqual(action);
  });

  it("removes only the first file:// of the text", () => {
    expect(urlBoxAction("file:///d/file://x.html")).toEqual({ kind: "file", path: "/d/file://x.html" });
  });
});

describe("isWebAddress", () => {
  it.each([
    ["http://a/b.html", true],
    ["https://a/b.html", true],
    ["HTTPS://a/b.html", false],
    ["/d/https://a.html", false],
  ])("%s → %s", (path, expected) => {
    expect(isWebAddress(path)).toBe(expected);
  });
});

describe("firstDeckPath", () => {
  it.each([
    [["/d/a.png", "/d/b.html", "/d/c.htm"], "/d/b.html"],
    [["/d/a.txt", "/d/b.htm"], "/d/b.htm"],
    [["/d/a.HTML", "/d/b.Htm"], undefined],
    [["/d/a.html.bak"], undefined],
    [[], undefined],
    [undefined, undefined],
  ])("%j → %j", (paths, expected) => {
    expect(firstDeckPath(paths)).toBe(expected);
  });
});

describe("isSlideSearchKey", () => {
  it.each([
    [{ key: "f", metaKey: true, ctrlKey: false }, true],
    [{ key: "f", metaKey: false, ctrlKey: true }, true],
    [{ key: "F", metaKey: true, ctrlKey: false }, false],
    [{ key: "F", metaKey: false, ctrlKey: true }, false],
    [{ key: "f", metaKey: false, ctrlKey: false }, false],
    [{ key: "g", metaKey: false, ctrlKey: true }, false],
  ])("%j → %s", (event, expected) => {
    expect(isSlideSearchKey(event)).toBe(expected);
  });
});

describe("the platform and the header's tips", () => {
  it("names the search key for the platform", () => {
    expect(libraryTips(true)).toEqual([
      { keys: "⌘F", label: "Search slides" },
      { keys: "Enter", label: "Open selected slide" },
      { keys: "Drop", label: "Drag HTML files to import" },
    ]);
    expect(libraryTips(false)[0]).toEqual({ keys: "Ctrl+F", label: "Search slides" });
  });

  it("has the sidebar's items in order, the last two at the foot", () => {
    expect(SIDEBAR_ITEMS.map((item) => [item.id, item.label, item.icon, item.position ?? ""])).toEqual([
      ["home", "Home", "home", ""],
      ["slides", "Slides", "slideshow", ""],
      ["installer", "Skill Installer", "download", ""],
      ["settings", "Settings", "settings", "bottom"],
      ["help", "Help", "help_outline", "bottom"],
    ]);
  });
});
