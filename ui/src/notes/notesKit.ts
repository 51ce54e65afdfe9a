// The editor kit that notes are written with, and the read-only rendering of a stored note for the
// floating viewer. The editor and the viewer use the same extension set, so a note renders as it
// was edited.
import { getHTMLFromFragment, getSchema } from "@tiptap/core";
import type { Node as DocNode, Schema } from "@tiptap/pm/model";
import StarterKit from "@tiptap/starter-kit";
import DOMPurify from "dompurify";
import { noteTextToDocValue } from "./notesDoc";

/**
 * The kit's standard set. Links, underline and the trailing empty paragraph are left out: the
 * first two would put marks into saved notes that are not theirs (a typed address would become a
 * link), the last would append an empty paragraph to every document loaded.
 */
export function notesKit() {
  return StarterKit.configure({ link: false, underline: false, trailingNode: false });
}

/** The value as a document node of the schema, or null when it is not a valid document. */
export function toNotesDocNode(schema: Schema, value: unknown): DocNode | null {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
  try {
    const node = schema.nodeFromJSON(value);
    if (node.type !== schema.topNodeType) return null;
    node.check();
    return node;
  } catch {
    return null;
  }
}

let viewerSchema: Schema | undefined;

/**
 * The sanitised HTML of a stored note text (the editor's document JSON, or plain text); the empty
 * text for an empty note and for one that is not a valid document.
 */
export function noteHtml(text: string): string {
  if (text === "") return "";
  viewerSchema ??= getSchema([notesKit()]);
  const node = toNotesDocNode(viewerSchema, noteTextToDocValue(text));
  if (!node) return "";
  return DOMPurify.sanitize(getHTMLFromFragment(node.content, viewerSchema));
}
