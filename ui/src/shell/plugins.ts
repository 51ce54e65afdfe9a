import { invoke } from "./invoke";

// The shell's own plugin commands that the interface uses.

export function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}

export function relaunch(): Promise<void> {
  return invoke<void>("plugin:process|restart");
}

// Shows the file in the desktop's file manager.
export function revealItemInDir(path: string): Promise<void> {
  return invoke<void>("plugin:opener|reveal_item_in_dir", { path });
}

// Ends the application with the code.
export function exit(code = 0): Promise<void> {
  return invoke<void>("plugin:process|exit", { code });
}
