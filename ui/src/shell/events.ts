import { getBridge, type ShellEvent, type Unlisten } from "./bridge";
import { invoke } from "./invoke";

export type { ShellEvent };

// Listens to an application event emitted by the backend; resolves with the function that stops.
export function listen<T>(event: string, handler: (event: ShellEvent<T>) => void): Promise<Unlisten> {
  return getBridge().listen(event, handler as (event: ShellEvent) => void);
}

// Delivers an event to every listener of the main window's page, as the backend's events are.
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>("plugin:event|emit", { event, payload: payload ?? null });
}

// The same for the page of the window with the label.
export function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  return invoke<void>("plugin:event|emit_to", { target, event, payload: payload ?? null });
}

// Files dragged over the main window: the shell reports each step of the drag as this event.
export const DRAG_DROP_EVENT = "kestrova://drag-drop";

// "enter" and "drop" carry the files' paths; positions are CSS pixels from the window's top left.
export interface DragDropPayload {
  type: "enter" | "over" | "leave" | "drop";
  paths?: string[];
  position?: { x: number; y: number };
}

export function onDragDropEvent(handler: (event: ShellEvent<DragDropPayload>) => void): Promise<Unlisten> {
  return listen<DragDropPayload>(DRAG_DROP_EVENT, handler);
}
