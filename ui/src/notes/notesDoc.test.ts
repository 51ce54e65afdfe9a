import { describe, expect, it } from "vitest";
import { isEmptyNotesDoc, linesToParagraph, noteTextToDocValue, type NotesNode, parseBoldRuns, plainTextToNotesDoc } from "./notesDoc";

const t = (text: string): NotesNode => ({ type: "text", text });
const b = (text: string): NotesNode => ({ type: "text", text, marks: [{ type: "bold" }] });
const br: NotesNode = { type: "hardBreak" };
const p = (...content: NotesNode[]): NotesNode => ({ type: "paragraph", content });
const list = (...items: NotesNode[][]): NotesNode => ({
  type: "bulletList",
  content: items.map((content) => ({ type: "listItem", content: [p(...content)] })),
});
const doc = (...content: NotesNode[]): NotesNode => ({ type: "doc", content });

describe("parseBoldRuns", () => {
  it.each<[string, NotesNode[]]>([
    ["a **b** c", [t("a "), b("b"), t(" c")]],
    ["**Why now**", [b("Why now")]],
    ["**a****b**", [b("a"), b("b")]],
    ["plain", [t("plain")]],
    ["", []],
    ["*single* and **open", [t("*single* and **open")]],
    ["a ** b", [t("a ** b")]],
    // Not a run, but a piece that starts and ends with a pair.
    ["**a* b**", [b("a* b")]],
    ["x **y** **z", [t("x "), b("y"), t(" **z")]],
    // Pieces with nothing between their pairs stay text (an empty text node is not allowed).
    ["**", [t("**")]],
    ["***", [t("***")]],
    ["****", [t("****")]],
    ["a **** b", [t("a **** b")]],
  ])("%j", (text, nodes) => {
    expect(parseBoldRuns(text)).toEqual(nodes);
  });
});

describe("linesToParagraph", () => {
  it.each<[string[], NotesNode]>([
    [["one"], p(t("one"))],
    [["one", "**two**"], p(t("one"), br, b("two"))],
    [["", "a"], p(br, t("a"))],
    [["a", ""], p(t("a"), br)],
    [[""], p()],
  ])("%j", (lines, node) => {
    expect(linesToParagraph(lines)).toEqual(node);
  });
});

describe("plainTextToNotesDoc", () => {
  it.each<[string, string, NotesNode]>([
    [
      "the shape convert_rich_notes writes",
      "**Why now**\n\nStart.\n\n- Costs\n- Reach",
      doc(p(b("Why now")), p(t("Start.")), list([t("Costs")], [t("Reach")])),
    ],
    ["empty", "", doc()],
    ["white space only", " \n\n\t ", doc()],
    ["a line that is not a list line makes the block a paragraph", "- a\nb", doc(p(t("- a"), br, t("b")))],
    ["no blank after the hyphen", "-a", doc(p(t("-a")))],
    ["three line feeds separate like two", "a\n\n\nb", doc(p(t("a")), p(t("b")))],
    ["one line feed is a hard break", "a\nb", doc(p(t("a"), br, t("b")))],
    ["a trailing line feed leaves an empty last line: no list", "- a\n", doc(p(t("- a"), br))],
    ["hyphen and asterisk items mix", "- a\n* **b** c", doc(list([t("a")], [b("b"), t(" c")]))],
    ["an item with nothing after the marker", "- \n- x", doc(list([], [t("x")]))],
    ["blank blocks are skipped", "a\n\n  \n\nb", doc(p(t("a")), p(t("b")))],
    ["lines are not trimmed; carriage returns stay", " a\r\n b ", doc(p(t(" a\r"), br, t(" b ")))],
  ])("%s", (_name, text, expected) => {
    expect(plainTextToNotesDoc(text)).toEqual(expected);
  });
});

describe("isEmptyNotesDoc", () => {
  it.each<[string, NotesNode, boolean]>([
    ["no blocks", doc(), true],
    ["one empty paragraph", doc({ type: "paragraph" }), true],
    ["an empty bullet item", doc(list([])), true],
    ["an empty heading and paragraph", doc({ type: "heading", attrs: { level: 1 } }, p()), true],
    ["an empty text node", doc(p(t(""))), true],
    ["a blank", doc(p(t(" "))), false],
    ["a hard break alone", doc(p(br)), false],
    ["a horizontal rule alone", doc({ type: "horizontalRule" }), false],
    ["text deep in a list", doc(list([], [t("x")])), false],
  ])("%s", (_name, node, empty) => {
    expect(isEmptyNotesDoc(node)).toBe(empty);
  });
});

describe("noteTextToDocValue", () => {
  it("parses JSON texts and converts the others as plain text", () => {
    const saved = doc(p(t("hi")));
    expect(noteTextToDocValue(JSON.stringify(saved))).toEqual(saved);
    expect(noteTextToDocValue("42")).toBe(42);
    expect(noteTextToDocValue("**x**")).toEqual(doc(p(b("x"))));
  });
});
