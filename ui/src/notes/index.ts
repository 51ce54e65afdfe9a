export { SpeakerNotesEditor, type SpeakerNotesEditorProps } from "./SpeakerNotesEditor";
export { FloatingNotesViewer, type FloatingNotesViewerProps } from "./FloatingNotesViewer";
export { linesToParagraph, parseBoldRuns, plainTextToNotesDoc } from "./notesDoc";
