import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createNoteSaver, SAVE_DELAY_MS, type NoteTarget } from "./noteSaver";
import type { NotesNode } from "./notesDoc";

const docOf = (text: string): NotesNode => ({
  type: "doc",
  content: [text === "" ? { type: "paragraph" } : { type: "paragraph", content: [{ type: "text", text }] }],
});

// An editor stand-in: its document is what the test last typed; saves are recorded.
function setup(start: NoteTarget = { filePath: "/d/a.html", slideIndex: 0 }) {
  let doc: NotesNode | null = docOf("");
  const saves: { filePath: string; slideIndex: number; text: string }[] = [];
  const saver = createNoteSaver({ document: () => doc, save: (target, text) => saves.push({ ...target, text }) }, start);
  return {
    saver,
    saves,
    // The user's edit: the document changes, then the editor raises "update".
    type(text: string) {
      doc = docOf(text);
      saver.changed();
    },
    // A change the editor makes without "update" (a load, Reset).
    replace(text: string) {
      doc = docOf(text);
    },
    destroy() {
      doc = null;
    },
    // Leaving for another slide, as the editor does it.
    goTo(target: NoteTarget) {
      saver.leave();
      saver.retarget(target);
    },
  };
}

const json = (text: string) => JSON.stringify(docOf(text));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("delayed save", () => {
  it("stores the document 500 ms after the last change, once", () => {
    const s = setup();
    s.type("a");
    vi.advanceTimersByTime(300);
    s.type("ab");
    vi.advanceTimersByTime(SAVE_DELAY_MS - 1);
    expect(s.saves).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(s.saves).toEqual([{ filePath: "/d/a.html", slideIndex: 0, text: json("ab") }]);
    vi.advanceTimersByTime(5000);
    expect(s.saves).toHaveLength(1);
  });

  it("stores the document as it is when the timer fires", () => {
    const s = setup();
    s.type("typed");
    s.replace("reset");
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(s.saves.map((x) => x.text)).toEqual([json("reset")]);
  });

  it("does not store an emptied document when the timer fires", () => {
    const s = setup();
    s.type("typed");
    s.replace("");
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(s.saves).toEqual([]);
  });

  it("stores the empty text at once when the document becomes empty, and cancels the pending save", () => {
    const s = setup();
    s.type("abc");
    s.type("");
    expect(s.saves).toEqual([{ filePath: "/d/a.html", slideIndex: 0, text: "" }]);
    vi.advanceTimersByTime(SAVE_DELAY_MS * 2);
    expect(s.saves).toHaveLength(1);
  });
});

describe("leaving a slide", () => {
  it("stores a pending note for the slide left, not the slide entered", () => {
    const s = setup();
    s.type("for slide 0");
    vi.advanceTimersByTime(200);
    s.goTo({ filePath: "/d/a.html", slideIndex: 1 });
    expect(s.saves).toEqual([{ filePath: "/d/a.html", slideIndex: 0, text: json("for slide 0") }]);
    // The cancelled timer never fires for the new slide.
    vi.advanceTimersByTime(SAVE_DELAY_MS * 2);
    expect(s.saves).toHaveLength(1);
    expect(s.saver.target).toEqual({ filePath: "/d/a.html", slideIndex: 1 });
  });

  it("goes to the deck left when the deck changes", () => {
    const s = setup();
    s.type("x");
    s.goTo({ filePath: "/d/b.html", slideIndex: 0 });
    expect(s.saves.map((x) => x.filePath)).toEqual(["/d/a.html"]);
  });

  it("repeats the save when the timer had already fired", () => {
    const s = setup();
    s.type("x");
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    s.goTo({ filePath: "/d/a.html", slideIndex: 1 });
    expect(s.saves.map((x) => [x.slideIndex, x.text])).toEqual([
      [0, json("x")],
      [0, json("x")],
    ]);
  });

  it.each<[string, (s: ReturnType<typeof setup>) => void]>([
    ["nothing was typed", () => {}],
    ["the note was emptied", (s) => s.type("")],
    ["the last edit was on an earlier slide", (s) => (s.type("x"), s.goTo({ filePath: "/d/a.html", slideIndex: 1 }))],
  ])("stores nothing when %s", (_name, before) => {
    const s = setup();
    before(s);
    const count = s.saves.length;
    s.goTo({ filePath: "/d/a.html", slideIndex: 2 });
    expect(s.saves).toHaveLength(count);
  });

  it("stores nothing once the editor is gone", () => {
    const s = setup();
    s.type("x");
    s.destroy();
    s.saver.leave();
    vi.advanceTimersByTime(SAVE_DELAY_MS);
    expect(s.saves).toEqual([]);
  });
});
