import type { Editor } from "@tiptap/core";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostBridge, setBridge } from "../shell/bridge";
import { deferred, installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { boldTooltip } from "./platform";
import { flushBeforeProgramEnd } from "../shell/programEnd";
import { RETRY_MS } from "./noteWriter";
import { noteWriter, RESET_FAILED_ALERT, SpeakerNotesEditor } from "./SpeakerNotesEditor";

const DECK = "/decks/talk.html";
let bridge: FakeBridge;
let notes: Record<string, string>;

beforeEach(() => {
  bridge = installFakeBridge();
  notes = {};
  bridge.answer("load_notes", () => notes);
  bridge.answer("save_note", () => null);
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(async () => {
  cleanup();
  // The page's writer outlives each card: what a test left unsaved is stored before the next one.
  bridge.answer("save_note", () => null);
  await noteWriter.flush();
  setBridge(hostBridge);
});

const settle = () => act(async () => {});
const content = () => document.querySelector<HTMLElement>("[data-slot=notes-editor-content]")!;
const editor = () => (content() as unknown as { editor: Editor }).editor;
const notice = () => document.querySelector("[data-slot=notes-notice]")?.textContent ?? null;
const saves = () => bridge.calls.filter((c) => c.command === "save_note").map((c) => c.args);
const savedDoc = (text: string) =>
  JSON.stringify({ type: "doc", content: [{ type: "paragraph", content: [{ type: "text", text }] }] });

// The user's typing: a change of the document that raises "update".
function type(text: string) {
  act(() => {
    editor().commands.setContent(text === "" ? "" : `<p>${text}</p>`);
  });
}

async function mount(slideIndex = 0, filePath = DECK) {
  const view = render(<SpeakerNotesEditor filePath={filePath} slideIndex={slideIndex} />);
  await settle();
  return {
    ...view,
    show: async (slide: number, path = filePath) => {
      view.rerender(<SpeakerNotesEditor filePath={path} slideIndex={slide} />);
      await settle();
    },
  };
}

describe("loading a note", () => {
  const editorDoc = JSON.stringify({
    type: "doc",
    content: [
      { type: "paragraph", content: [{ type: "text", text: "Bold", marks: [{ type: "bold" }] }] },
      { type: "bulletList", content: [{ type: "listItem", content: [{ type: "paragraph", content: [{ type: "text", text: "item" }] }] }] },
    ],
  });

  it.each<[string, string | undefined, string]>([
    ["the editor's own document", editorDoc, "<p><strong>Bold</strong></p><ul><li><p>item</p></li></ul>"],
    ["plain imported text", "**Bold**\n\n- item", "<p><strong>Bold</strong></p><ul><li><p>item</p></li></ul>"],
    ["no note", undefined, ""],
    ["an empty note", "", ""],
    ["plain text that is itself JSON", "42", ""],
    ["JSON that is not a document", '{"type":"doc","content":[{"type":"nope"}]}', ""],
  ])("shows %s", async (_name, text, html) => {
    if (text !== undefined) notes = { "0": "other", "1": text };
    await mount(1);
    expect(editor().isEmpty).toBe(html === "");
    if (html !== "") expect(editor().getHTML()).toBe(html);
    expect(saves()).toEqual([]);
  });

  it("loads a note it saved back unchanged", async () => {
    notes = { "0": editorDoc };
    await mount(0);
    expect(editor().getJSON()).toEqual(JSON.parse(editorDoc));
  });

  it("loads the note of each slide it is given; a failed load shows an empty note, never the slide left", async () => {
    notes = { "0": "zero", "2": "two" };
    const view = await mount(0);
    expect(editor().getText()).toBe("zero");
    await view.show(2);
    expect(editor().getText()).toBe("two");
    bridge.answer("load_notes", rejectWith("Failed to read notes file: denied"));
    await view.show(0);
    expect(editor().getText()).toBe("");
    expect(console.error).toHaveBeenCalledWith("Failed to load notes:", "Failed to read notes file: denied");
    expect(notice()).toBe("This deck's old notes could not be read.");
  });

  it("says once where the damaged notes were kept, and only for the deck they belong to", async () => {
    const kept = "/home/ann/.kestrova/notes/abc.json.damaged-20261217T075012Z";
    notes = { "0": "zero" };
    const view = await mount(0);
    expect(notice()).toBeNull();
    bridge.answer(
      "load_notes",
      rejectWith(`Failed to parse notes file: EOF while parsing a value (the unreadable file was kept as ${kept})`),
    );
    await view.show(1);
    const told = `This deck's old notes could not be read. The file was kept as ${kept}.`;
    expect(notice()).toBe(told);
    bridge.answer("load_notes", rejectWith("Failed to parse notes file: EOF while parsing a value"));
    await view.show(2);
    expect(document.querySelectorAll("[data-slot=notes-notice]")).toHaveLength(1);
    expect(notice()).toBe(told);
    // The next save replaces the file, and a later deck is told nothing of this one.
    bridge.answer("load_notes", () => ({}));
    await view.show(0);
    expect(notice()).toBe(told);
    view.rerender(<SpeakerNotesEditor filePath="/decks/other.html" slideIndex={0} />);
    await settle();
    expect(notice()).toBeNull();
  });

  it.each([
    ["the later answer first", [1, 0]],
    ["the earlier answer first", [0, 1]],
  ])("applies only the answer for the current slide (%s)", async (_name, order) => {
    const answers = [deferred<Record<string, string>>(), deferred<Record<string, string>>()];
    let call = 0;
    bridge.answer("load_notes", () => answers[call++]!.promise);
    const view = render(<SpeakerNotesEditor filePath={DECK} slideIndex={0} />);
    view.rerender(<SpeakerNotesEditor filePath={DECK} slideIndex={1} />);
    await settle();
    for (const i of order) {
      answers[i]!.resolve({ "0": "note of slide 0", "1": "note of slide 1" });
      await settle();
    }
    expect(editor().getText()).toBe("note of slide 1");
    // The next keystroke is stored where it belongs.
    type("note of slide 1, edited");
    view.rerender(<SpeakerNotesEditor filePath={DECK} slideIndex={2} />);
    await settle();
    expect(saves()).toEqual([{ filePath: DECK, slideIndex: 1, text: savedDoc("note of slide 1, edited") }]);
  });
});

describe("saving", () => {
  it("stores what was typed for the slide left when the slide changes before the delay", async () => {
    const view = await mount(0);
    type("first");
    expect(saves()).toEqual([]);
    await view.show(1);
    expect(saves()).toEqual([{ filePath: DECK, slideIndex: 0, text: savedDoc("first") }]);
    // The next slide's edits go to it.
    type("second");
    await view.show(1, "/decks/other.html");
    expect(saves().at(-1)).toEqual({ filePath: DECK, slideIndex: 1, text: savedDoc("second") });
  });

  it("stores after 500 ms of quiet", async () => {
    vi.useFakeTimers();
    try {
      await mount(3);
      type("later");
      act(() => void vi.advanceTimersByTime(499));
      expect(saves()).toEqual([]);
      act(() => void vi.advanceTimersByTime(1));
      expect(saves()).toEqual([{ filePath: DECK, slideIndex: 3, text: savedDoc("later") }]);
    } finally {
      vi.useRealTimers();
    }
  });

  it("removes the note at once when everything is deleted", async () => {
    notes = { "0": "old" };
    await mount(0);
    type("");
    expect(saves()).toEqual([{ filePath: DECK, slideIndex: 0, text: "" }]);
  });

  it("stores a pending note when the editor goes away", async () => {
    const view = await mount(4);
    type("zen");
    view.unmount();
    expect(saves()).toEqual([{ filePath: DECK, slideIndex: 4, text: savedDoc("zen") }]);
  });

  it("logs a failed save and carries on", async () => {
    bridge.answer("save_note", rejectWith("Failed to write notes file: full"));
    notes = { "0": "old" };
    await mount(0);
    type("");
    await settle();
    expect(console.error).toHaveBeenCalledWith("Failed to save note:", "Failed to write notes file: full");
  });
});

describe("a save that fails", () => {
  const FULL = "Failed to write notes file: No space left on device";
  const saveNotice = () => document.querySelector("[data-slot=notes-save-notice]")?.textContent ?? null;
  // Storage as the backend keeps it: a write while the disk is full is refused and changes nothing.
  let full: boolean;
  beforeEach(() => {
    full = false;
    bridge.answer("save_note", ({ slideIndex, text }) => {
      if (full) return Promise.reject(FULL);
      notes = { ...notes, [String(slideIndex)]: String(text) };
      return null;
    });
  });

  it("keeps the note through a change of slide, says why, and stores it once writes work again", async () => {
    vi.useFakeTimers();
    try {
      notes = { "0": "stored", "1": "next" };
      const view = await mount(0);
      full = true;
      type("stored, and more");
      act(() => void vi.advanceTimersByTime(500));
      await settle();
      expect(saveNotice()).toBe(`Notes could not be saved: ${FULL}`);
      expect(notes["0"]).toBe("stored");
      await view.show(1);
      expect(editor().getText()).toBe("next");
      await view.show(0);
      expect(editor().getText()).toBe("stored, and more");
      expect(saveNotice()).toBe(`Notes could not be saved: ${FULL}`);
      // Space again: stored by the next try, without a keystroke.
      full = false;
      await act(async () => void (await vi.advanceTimersByTimeAsync(RETRY_MS)));
      expect(notes["0"]).toBe(savedDoc("stored, and more"));
      expect(saveNotice()).toBeNull();
      await view.show(1);
      await view.show(0);
      expect(editor().getText()).toBe("stored, and more");
    } finally {
      vi.useRealTimers();
    }
  });

  it("shows a kept note again in a new card, as after zen mode", async () => {
    notes = { "2": "stored" };
    const view = await mount(2);
    full = true;
    type("");
    await settle();
    view.unmount();
    await mount(2);
    expect(editor().isEmpty).toBe(true);
    expect(saveNotice()).toBe(`Notes could not be saved: ${FULL}`);
  });
});

describe("before the program ends", () => {
  it("stores the note typed a moment ago, and settles once storage has it", async () => {
    const answer = deferred<null>();
    bridge.answer("save_note", () => answer.promise);
    await mount(5);
    type("last words");
    let settled = false;
    const flushed = flushBeforeProgramEnd().then(() => void (settled = true));
    await settle();
    expect(saves()).toEqual([{ filePath: DECK, slideIndex: 5, text: savedDoc("last words") }]);
    expect(settled).toBe(false);
    answer.resolve(null);
    await flushed;
    expect(settled).toBe(true);
  });
});

describe("Reset", () => {
  const reset = async () => {
    fireEvent.click(screen.getByTitle("Reload notes from presentation"));
    await settle();
  };

  it("shows the reloaded note of the slide and stores it in the editor's form", async () => {
    notes = { "1": "edited" };
    bridge.answer("reload_sidecar_notes", () => ({ "1": "**Imported**", "2": "other" }));
    await mount(1);
    await reset();
    expect(bridge.calls.find((c) => c.command === "reload_sidecar_notes")!.args).toEqual({ filePath: DECK });
    expect(editor().getHTML()).toBe("<p><strong>Imported</strong></p>");
    expect(saves()).toEqual([{ filePath: DECK, slideIndex: 1, text: JSON.stringify(editor().getJSON()) }]);
  });

  it("empties the editor and stores nothing when the slide has no imported note", async () => {
    notes = { "1": "edited" };
    bridge.answer("reload_sidecar_notes", () => ({ "0": "only the first" }));
    await mount(1);
    await reset();
    expect(editor().isEmpty).toBe(true);
    expect(saves()).toEqual([]);
  });

  it("alerts on failure and leaves the editor as it was", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    notes = { "0": "kept" };
    bridge.answer("reload_sidecar_notes", rejectWith("No embedded or sidecar notes found"));
    await mount(0);
    await reset();
    expect(alert).toHaveBeenCalledWith(RESET_FAILED_ALERT);
    expect(editor().getText()).toBe("kept");
    expect(saves()).toEqual([]);
  });

  it("does not put the reloaded note on a slide entered meanwhile", async () => {
    const reload = deferred<Record<string, string>>();
    bridge.answer("reload_sidecar_notes", () => reload.promise);
    notes = { "0": "zero", "1": "one" };
    const view = await mount(0);
    await reset();
    await view.show(1);
    reload.resolve({ "0": "imported zero", "1": "imported one" });
    await settle();
    expect(editor().getText()).toBe("one");
    expect(saves()).toEqual([]);
  });
});

describe("toolbar", () => {
  it("toggles bold and the bullet list on the press, keeping the selection, and shows their state", async () => {
    notes = { "0": "word" };
    await mount(0);
    act(() => void editor().commands.selectAll());
    const bold = screen.getByTitle(boldTooltip(false));
    const bullets = screen.getByTitle("Bullet list");
    let pressed = true;
    act(() => void (pressed = fireEvent.mouseDown(bold)));
    expect(pressed).toBe(false); // default prevented
    expect(editor().getHTML()).toBe("<p><strong>word</strong></p>");
    expect(bold.dataset.active).toBe("true");
    expect(bullets.dataset.active).toBe("false");
    act(() => void fireEvent.mouseDown(bullets));
    expect(editor().getHTML()).toBe("<ul><li><p><strong>word</strong></p></li></ul>");
    expect(bullets.dataset.active).toBe("true");
    // A click alone does nothing.
    fireEvent.click(bold);
    expect(editor().isActive("bold")).toBe(true);
  });

  it.each([
    [true, "Bold (⌘B)"],
    [false, "Bold (Ctrl+B)"],
  ])("names the bold key for the platform (macOS %s)", (isMac, title) => {
    expect(boldTooltip(isMac)).toBe(title);
  });

  it("shows the placeholder in an empty editor", async () => {
    await mount(0);
    expect(content().querySelector("p")!.dataset.placeholder).toBe(
      "Add speaker notes, or ask your AI to generate them for you...",
    );
  });
});
