// Key names as the platform writes them: the primary modifier is Command on macOS, Control elsewhere.

export function boldTooltip(isMac: boolean): string {
  return isMac ? "Bold (⌘B)" : "Bold (Ctrl+B)";
}
