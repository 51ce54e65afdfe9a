import { describe, expect, it } from "vitest";
import { readPresentSearch, restoredPresentation } from "./restore";

describe("the presenter view's address", () => {
  it.each([
    [{ file: "/decks/talk.html" }, { file: "/decks/talk.html" }],
    [{ file: "/d.html", port: "9530", since: "1767261000000" }, { file: "/d.html", port: 9530, since: 1767261000000 }],
    [{}, { file: "" }],
    // A port or start that is not a plain decimal number is left out, not guessed at.
    [{ file: "/d.html", port: "0" }, { file: "/d.html" }],
    [{ file: "/d.html", port: "65536" }, { file: "/d.html" }],
    [{ file: "/d.html", port: "95 27" }, { file: "/d.html" }],
    [{ file: "/d.html", port: "-1", since: "1e12" }, { file: "/d.html" }],
    [{ file: "/d.html", since: "" }, { file: "/d.html" }],
    [{ file: 12, port: 9527 }, { file: "" }],
  ])("%j reads as %j", (search, read) => {
    expect(readPresentSearch(search)).toEqual(read);
  });
});

describe("a presenter page loaded again", () => {
  const talk = { file: "/decks/talk.html", port: 9531 };

  it("comes back on the session's slide with its count, on the port of its address", () => {
    expect(restoredPresentation(talk, { current_slide: 2, slide_count: 10 }, 9527)).toEqual({
      currentSlide: 2,
      slideCount: 10,
      isActive: true,
      filePath: "/decks/talk.html",
      fileName: "talk.html",
      port: 9531,
    });
  });

  it("keeps the store's port when its address has none", () => {
    expect(restoredPresentation({ file: "/d.html" }, { current_slide: 0, slide_count: 1 }, 9527)?.port).toBe(9527);
  });

  it.each([
    ["the session presents no deck", talk, { current_slide: 0, slide_count: 0 }],
    ["its address names no deck", { file: "" }, { current_slide: 3, slide_count: 10 }],
  ])("takes up nothing when %s", (_, search, session) => {
    expect(restoredPresentation(search, session, 9527)).toBeNull();
  });
});
