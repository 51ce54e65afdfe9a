// Key names as the platform writes them: the primary modifier is Command on macOS, Control elsewhere.
import { isMacPlatform } from "../home/rules";

export const IS_MAC_PLATFORM = isMacPlatform(typeof navigator === "undefined" ? "" : (navigator.platform ?? ""));

export function boldTooltip(isMac: boolean): string {
  return isMac ? "Bold (⌘B)" : "Bold (Ctrl+B)";
}
