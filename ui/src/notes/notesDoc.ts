// The editor's document form of a note, and the conversion of the plain text that the storage
// imports from a deck or a sidecar ("**bold**", "- item" lines, blank lines between parts) into it.
// No DOM and no editor here: plain JSON values in the editor's document shape.

export interface NotesMark {
  type: string;
  attrs?: Record<string, unknown>;
}

export interface NotesNode {
  type: string;
  attrs?: Record<string, unknown>;
  content?: NotesNode[];
  text?: string;
  marks?: NotesMark[];
}

// A bold run: two asterisks, at least one character that is not an asterisk, two asterisks.
const BOLD_RUN = /(\*\*[^*]+\*\*)/;

const textNode = (text: string): NotesNode => ({ type: "text", text });

/** The text nodes of one line: bold runs carry the mark "bold", the rest is plain text. */
export function parseBoldRuns(text: string): NotesNode[] {
  return text
    .split(BOLD_RUN)
    .filter((piece) => piece !== "")
    .map((piece) => {
      const inner = piece.slice(2, -2);
      // A piece of two to four asterisks would give an empty text node, which documents do not
      // allow: it stays as it is.
      if (piece.startsWith("**") && piece.endsWith("**") && inner !== "") {
        return { type: "text", text: inner, marks: [{ type: "bold" }] };
      }
      return textNode(piece);
    });
}

/** One paragraph of the lines, with a hard break between each two. */
export function linesToParagraph(lines: string[]): NotesNode {
  const content: NotesNode[] = [];
  lines.forEach((line, i) => {
    if (i > 0) content.push({ type: "hardBreak" });
    content.push(...parseBoldRuns(line));
  });
  return { type: "paragraph", content };
}

const isListLine = (line: string) => line.startsWith("- ") || line.startsWith("* ");

/** The document for a plain note text. */
export function plainTextToNotesDoc(text: string): NotesNode {
  if (text.trim() === "") return { type: "doc", content: [] };
  const content: NotesNode[] = [];
  for (const block of text.split(/\n{2,}/)) {
    if (block.trim() === "") continue;
    const lines = block.split("\n");
    if (lines.every(isListLine)) {
      content.push({
        type: "bulletList",
        content: lines.map((line) => ({
          type: "listItem",
          content: [{ type: "paragraph", content: parseBoldRuns(line.slice(2)) }],
        })),
      });
    } else {
      content.push(linesToParagraph(lines));
    }
  }
  return { type: "doc", content };
}

/**
 * Whether a document counts as empty: no character anywhere and no line break or horizontal
 * rule. Empty paragraphs, headings and list items are empty. An empty note is removed from
 * storage rather than stored.
 */
export function isEmptyNotesDoc(node: NotesNode): boolean {
  if (node.type === "text") return (node.text ?? "") === "";
  if (node.type === "hardBreak" || node.type === "horizontalRule") return false;
  return (node.content ?? []).every(isEmptyNotesDoc);
}

/**
 * What a stored note text stands for: the text parsed as JSON when it is JSON (the editor's own
 * form, valid or not), else the document made from it as plain text.
 */
export function noteTextToDocValue(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return plainTextToNotesDoc(text);
  }
}
