import { invoke } from "./invoke";

// The shell's native dialogs, modal to the main window.

export type MessageKind = "info" | "warning" | "error";

export interface MessageOptions {
  title?: string;
  kind?: MessageKind;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

// Yes/No; true for Yes.
export function ask(message: string, options: MessageOptions = {}): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|ask", { message, ...options });
}

// OK/Cancel; true for OK.
export function confirm(message: string, options: MessageOptions = {}): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|confirm", { message, ...options });
}

// OK only; resolves once the dialog is closed.
export async function message(text: string, options: MessageOptions = {}): Promise<void> {
  await invoke<null>("plugin:dialog|message", { message: text, ...options });
}

// The chosen path (a list with `multiple`), or null when cancelled.
export function open(options: OpenDialogOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenDialogOptions): Promise<string | null>;
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options });
}

// The chosen path, or null when cancelled.
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}
