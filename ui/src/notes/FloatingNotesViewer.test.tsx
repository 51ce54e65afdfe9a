import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostBridge, setBridge } from "../shell/bridge";
import { deferred, installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { FloatingNotesViewer } from "./FloatingNotesViewer";
import { noteHtml } from "./notesKit";

const DECK = "/decks/talk.html";
let bridge: FakeBridge;
let notes: Record<string, string>;

beforeEach(() => {
  bridge = installFakeBridge();
  notes = {};
  bridge.answer("load_notes", () => notes);
});

afterEach(() => {
  cleanup();
  setBridge(hostBridge);
  document.body.style.cursor = "";
});

const settle = () => act(async () => {});
const panel = () => document.querySelector<HTMLElement>("[data-slot=floating-notes-viewer]")!;
const body = () => document.querySelector("[data-slot=floating-notes-body]");
const EMPTY = "No notes for this slide";

const para = (text: string, marks?: { type: string }[]) => ({
  type: "paragraph",
  content: [{ type: "text", text, ...(marks ? { marks } : {}) }],
});
const editorDoc = (...content: unknown[]) => JSON.stringify({ type: "doc", content });

describe("noteHtml", () => {
  it.each<[string, string, string]>([
    ["an editor document", editorDoc(para("Hi", [{ type: "bold" }]), para("there")), "<p><strong>Hi</strong></p><p>there</p>"],
    ["plain text", "**T**\n\n- a\n- b", "<p><strong>T</strong></p><ul><li><p>a</p></li><li><p>b</p></li></ul>"],
    ["marks of the kit", editorDoc(para("x", [{ type: "italic" }]), para("y", [{ type: "code" }])), "<p><em>x</em></p><p><code>y</code></p>"],
    ["the empty text", "", ""],
    ["JSON that is no document", "42", ""],
    ["a node the kit does not have", editorDoc({ type: "image", attrs: { src: "x" } }), ""],
    ["a mark the kit does not have", editorDoc(para("x", [{ type: "link" }])), ""],
    ["an attribute the node does not have, dropped", editorDoc({ ...para("x"), attrs: { onclick: "alert(1)" } }), "<p>x</p>"],
    ["a document breaking the schema", editorDoc({ type: "listItem", content: [para("x")] }), ""],
    ["markup in plain text", "<script>alert(1)</script><img src=x onerror=alert(1)>", "<p>&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;</p>"],
    ["markup in a text node", editorDoc(para("<b onmouseover=x>")), "<p>&lt;b onmouseover=x&gt;</p>"],
  ])("%s", (_name, text, html) => {
    expect(noteHtml(text)).toBe(html);
  });
});

describe("FloatingNotesViewer", () => {
  it("shows the current slide's note, a placeholder without one, and follows the slide", async () => {
    notes = { "0": "**Zero**", "2": editorDoc(para("Two")) };
    const view = render(<FloatingNotesViewer filePath={DECK} slideIndex={0} onClose={() => {}} />);
    await settle();
    expect(body()!.innerHTML).toBe("<p><strong>Zero</strong></p>");
    expect(body()!.className).toContain("prose-notes");
    view.rerender(<FloatingNotesViewer filePath={DECK} slideIndex={1} onClose={() => {}} />);
    await settle();
    expect(body()).toBeNull();
    expect(screen.getByText(EMPTY)).toBeTruthy();
    view.rerender(<FloatingNotesViewer filePath={DECK} slideIndex={2} onClose={() => {}} />);
    await settle();
    expect(body()!.textContent).toBe("Two");
    expect(bridge.calls.map((c) => c.args)).toEqual([{ filePath: DECK }, { filePath: DECK }, { filePath: DECK }]);
  });

  it("shows no notes when loading fails", async () => {
    bridge.answer("load_notes", rejectWith("Failed to parse notes file: x"));
    const error = vi.spyOn(console, "error");
    render(<FloatingNotesViewer filePath={DECK} slideIndex={0} onClose={() => {}} />);
    await settle();
    expect(screen.getByText(EMPTY)).toBeTruthy();
    expect(error).not.toHaveBeenCalled();
  });

  it("drops an answer that arrives after its slide was left", async () => {
    const answers = [deferred<Record<string, string>>(), deferred<Record<string, string>>()];
    let call = 0;
    bridge.answer("load_notes", () => answers[call++]!.promise);
    const view = render(<FloatingNotesViewer filePath={DECK} slideIndex={0} onClose={() => {}} />);
    view.rerender(<FloatingNotesViewer filePath={DECK} slideIndex={1} onClose={() => {}} />);
    await settle();
    answers[1]!.resolve({ "0": "zero", "1": "one" });
    await settle();
    answers[0]!.resolve({ "0": "zero", "1": "one" });
    await settle();
    expect(body()!.textContent).toBe("one");
  });

  it("closes with its close button", async () => {
    const onClose = vi.fn();
    render(<FloatingNotesViewer filePath={DECK} slideIndex={0} onClose={onClose} />);
    await settle();
    fireEvent.click(document.querySelector("[data-slot=floating-notes-close]")!);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("starts near the top right and is dragged by its header, anywhere", async () => {
    render(<FloatingNotesViewer filePath={DECK} slideIndex={0} onClose={() => {}} />);
    await settle();
    const at = () => [panel().style.left, panel().style.top];
    expect(at()).toEqual([`${window.innerWidth - 340}px`, "80px"]);
    const header = document.querySelector("[data-slot=floating-notes-header]")!;
    const start = { x: window.innerWidth - 300, y: 90 };
    expect(fireEvent.mouseDown(header, { clientX: start.x, clientY: start.y })).toBe(false);
    expect(document.body.style.cursor).toBe("grabbing");
    expect(panel().className).toContain("select-none");
    act(() => void fireEvent.mouseMove(document, { clientX: 100, clientY: 300 }));
    expect(at()).toEqual(["60px", "290px"]);
    act(() => void fireEvent.mouseMove(document, { clientX: -50, clientY: -20 }));
    expect(at()).toEqual(["-90px", "-30px"]);
    act(() => void fireEvent.mouseUp(document));
    expect(document.body.style.cursor).toBe("");
    act(() => void fireEvent.mouseMove(document, { clientX: 500, clientY: 500 }));
    expect(at()).toEqual(["-90px", "-30px"]);
  });

  it("does not drag from the close button", async () => {
    render(<FloatingNotesViewer filePath={DECK} slideIndex={0} onClose={() => {}} />);
    await settle();
    const before = [panel().style.left, panel().style.top];
    fireEvent.mouseDown(document.querySelector("[data-slot=floating-notes-close] span")!, { clientX: 10, clientY: 10 });
    act(() => void fireEvent.mouseMove(document, { clientX: 400, clientY: 400 }));
    expect([panel().style.left, panel().style.top]).toEqual(before);
    expect(document.body.style.cursor).toBe("");
  });

  it("ends a drag when it goes away", async () => {
    const view = render(<FloatingNotesViewer filePath={DECK} slideIndex={0} onClose={() => {}} />);
    await settle();
    const remove = vi.spyOn(document, "removeEventListener");
    fireEvent.mouseDown(document.querySelector("[data-slot=floating-notes-header]")!, { clientX: 900, clientY: 90 });
    view.unmount();
    expect(document.body.style.cursor).toBe("");
    expect(remove.mock.calls.map(([type]) => type)).toEqual(expect.arrayContaining(["mousemove", "mouseup"]));
  });
});
