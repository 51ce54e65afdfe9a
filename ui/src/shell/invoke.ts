import { getBridge } from "./bridge";

// Calls a backend command (or a shell plugin command, "plugin:NAME|COMMAND"). Argument keys are
// camelCase; results keep the backend's snake_case keys. Rejects with the command's error text.
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return getBridge().invoke(command, args) as Promise<T>;
}
