// The presenter's notes card: the current slide's note in a rich-text editor, stored while typing
// and reloadable from the deck or its sidecar.
import { Placeholder } from "@tiptap/extension-placeholder";
import { type Editor, EditorContent, useEditor, useEditorState } from "@tiptap/react";
import { type MouseEvent, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { invoke } from "../shell/invoke";
import { beforeProgramEnd } from "../shell/programEnd";
import { unreadableFileLine } from "../shell/storedFiles";
import { IS_MAC } from "../shell/platform";
import { mergeClassNames } from "../controls/mergeClassNames";
import { boldTooltip } from "./platform";
import { createNoteSaver, type NoteTarget } from "./noteSaver";
import { createNoteWriter } from "./noteWriter";
import { noteTextToDocValue, plainTextToNotesDoc, type NotesNode } from "./notesDoc";
import { notesKit, toNotesDocNode } from "./notesKit";

export const NOTES_PLACEHOLDER = "Add speaker notes, or ask your AI to generate them for you...";
export const RESET_FAILED_ALERT = "No embedded or sidecar notes found for this presentation.";
const NOTES_SUBJECT = "This deck's old notes";
export const SAVE_FAILED_PREFIX = "Notes could not be saved: ";

export interface SpeakerNotesEditorProps {
  filePath: string;
  slideIndex: number;
}

type NotesMap = Record<string, string>;

function noteOf(notes: NotesMap, slideIndex: number): string {
  const text = notes[String(slideIndex)];
  return typeof text === "string" ? text : "";
}

// Sets the document without raising "update"; a value that is not a valid document empties the
// editor.
function showDocument(editor: Editor, value: unknown) {
  const node = toNotesDocNode(editor.schema, value);
  if (node) editor.commands.setContent(node.toJSON(), { emitUpdate: false });
  else editor.commands.clearContent(false);
}

function showNote(editor: Editor, text: string) {
  if (text === "") {
    editor.commands.clearContent(false);
    return;
  }
  try {
    showDocument(editor, noteTextToDocValue(text));
  } catch {
    showDocument(editor, plainTextToNotesDoc(text));
  }
}

function saveNoteText(target: NoteTarget, text: string): Promise<void> {
  return invoke("save_note", { filePath: target.filePath, slideIndex: target.slideIndex, text }).then(
    () => undefined,
    (error: unknown) => {
      console.error("Failed to save note:", error);
      throw error;
    },
  );
}

// The page's one writer: a note that could not be stored outlives the card that showed it (a
// change of slide, zen mode, leaving the presenter view) until it is stored.
export const noteWriter = createNoteWriter({
  save: saveNoteText,
  later: (ms, run) => {
    const timer = setTimeout(run, ms);
    return () => clearTimeout(timer);
  },
});
beforeProgramEnd(() => noteWriter.flush());

const subscribeToWriter = (listener: () => void) => noteWriter.subscribe(listener);
const writeFailure = () => noteWriter.failure;

const liveDocument = (editor: Editor | null): NotesNode | null =>
  editor && !editor.isDestroyed ? (editor.getJSON() as NotesNode) : null;

export function SpeakerNotesEditor({ filePath, slideIndex }: SpeakerNotesEditorProps) {
  const editorRef = useRef<Editor | null>(null);
  const [saver] = useState(() =>
    createNoteSaver(
      { document: () => liveDocument(editorRef.current), save: (target, text) => void noteWriter.write(target, text) },
      { filePath, slideIndex },
    ),
  );

  const editor = useEditor({
    extensions: [notesKit(), Placeholder.configure({ placeholder: NOTES_PLACEHOLDER })],
    editorProps: {
      attributes: {
        class: "min-h-full p-4 text-sm leading-relaxed text-(--text-secondary) outline-none select-text",
        "data-slot": "notes-editor-content",
      },
    },
    onUpdate: () => saver.changed(),
  });
  editorRef.current = editor;
  // Said once per deck, at the first load that fails, and kept while the card shows that deck.
  const [loadNotice, setLoadNotice] = useState<{ filePath: string; text: string } | null>(null);
  const notice = loadNotice?.filePath === filePath ? loadNotice.text : null;
  const saveFailure = useSyncExternalStore(subscribeToWriter, writeFailure);

  useEffect(
    () =>
      beforeProgramEnd(() => {
        saver.flush();
        return noteWriter.flush();
      }),
    [saver],
  );

  // Each slide's note is read anew; leaving a slide stores what is pending for it first, before
  // saves are turned to the next slide. An answer that arrives after its slide was left is dropped,
  // or it would be shown on (and stored for) the slide now current. A note not stored yet is shown
  // in place of what storage answers; one stored while the load was on its way was kept when the
  // load was sent, and storage may have answered from before that write.
  useEffect(() => {
    if (!editor) return;
    const target = { filePath, slideIndex };
    saver.retarget(target);
    let current = true;
    const keptWhenAsked = noteWriter.kept(target);
    const kept = () => noteWriter.kept(target) ?? keptWhenAsked;
    invoke<NotesMap>("load_notes", { filePath }).then(
      (notes) => {
        if (current && !editor.isDestroyed) showNote(editor, kept() ?? noteOf(notes, slideIndex));
      },
      (error: unknown) => {
        console.error("Failed to load notes:", error);
        if (!current || editor.isDestroyed) return;
        // Never another slide's note: what the editor showed belongs to the slide that was left.
        const text = kept();
        if (text !== undefined) showNote(editor, text);
        else editor.commands.clearContent(false);
        const line = unreadableFileLine(NOTES_SUBJECT, error);
        setLoadNotice((told) => (told?.filePath === filePath ? told : { filePath, text: line }));
      },
    );
    return () => {
      current = false;
      saver.leave();
    };
  }, [editor, saver, filePath, slideIndex]);

  const active = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      bold: e?.isActive("bold") ?? false,
      bulletList: e?.isActive("bulletList") ?? false,
    }),
  });

  const resetNotesFromPresentation = async () => {
    const target = saver.target;
    try {
      const notes = await invoke<NotesMap>("reload_sidecar_notes", { filePath: target.filePath });
      // The slide was left meanwhile: its reloaded note is in storage already.
      if (saver.target !== target || !editor || editor.isDestroyed) return;
      const text = noteOf(notes, target.slideIndex);
      const node = text === "" ? null : toNotesDocNode(editor.schema, plainTextToNotesDoc(text));
      if (!node) {
        editor.commands.clearContent(false);
        return;
      }
      editor.commands.setContent(node.toJSON(), { emitUpdate: false });
      await noteWriter.write(target, JSON.stringify(editor.getJSON()));
    } catch {
      window.alert(RESET_FAILED_ALERT);
    }
  };

  // The toolbar acts on the press, so the editor keeps its selection.
  const onToolPress = (toggle: (e: Editor) => void) => (event: MouseEvent) => {
    event.preventDefault();
    if (editor) toggle(editor);
  };

  return (
    <section
      data-slot="speaker-notes-editor"
      data-file={filePath}
      data-slide={slideIndex}
      className="card-panel flex min-h-0 flex-1 flex-col overflow-hidden"
    >
      <div className="flex shrink-0 items-center justify-between border-b border-(--bg-border) px-4 py-3">
        <span className="section-label">Speaker Notes</span>
        <button
          type="button"
          data-slot="notes-reset"
          title="Reload notes from presentation"
          className="flex items-center gap-1 text-[10px] text-(--text-muted) hover:text-(--text-secondary)"
          onClick={() => void resetNotesFromPresentation()}
        >
          <span className="material-icons text-xs">refresh</span> Reset
        </button>
      </div>
      {notice !== null && (
        <p
          role="status"
          data-slot="notes-notice"
          className="shrink-0 border-b border-(--bg-border) px-4 py-2 text-xs [overflow-wrap:anywhere] text-amber-400"
        >
          {notice}
        </p>
      )}
      {saveFailure !== null && (
        <p
          role="alert"
          data-slot="notes-save-notice"
          className="shrink-0 border-b border-(--bg-border) px-4 py-2 text-xs [overflow-wrap:anywhere] text-amber-400"
        >
          {SAVE_FAILED_PREFIX + saveFailure}
        </p>
      )}
      <div data-slot="notes-toolbar" className="flex shrink-0 items-center gap-1 border-b border-(--bg-border) px-3 py-1">
        <ToolButton
          icon="format_bold"
          title={boldTooltip(IS_MAC)}
          active={active?.bold ?? false}
          onMouseDown={onToolPress((e) => e.chain().focus().toggleBold().run())}
        />
        <ToolButton
          icon="format_list_bulleted"
          title="Bullet list"
          active={active?.bulletList ?? false}
          onMouseDown={onToolPress((e) => e.chain().focus().toggleBulletList().run())}
        />
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto">
        <EditorContent editor={editor} className="h-full" />
      </div>
    </section>
  );
}

function ToolButton(props: { icon: string; title: string; active: boolean; onMouseDown: (event: MouseEvent) => void }) {
  return (
    <button
      type="button"
      title={props.title}
      data-active={props.active}
      onMouseDown={props.onMouseDown}
      className={mergeClassNames(
        "flex size-7 items-center justify-center rounded-md hover:bg-(--bg-card-hover)",
        props.active ? "text-(--brand)" : "text-(--text-muted)",
      )}
    >
      <span className="material-icons text-lg">{props.icon}</span>
    </button>
  );
}
