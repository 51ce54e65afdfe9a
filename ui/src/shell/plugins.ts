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
