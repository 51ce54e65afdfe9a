// The help view's tabs and tables.
import { FORMAT_BADGES, type FormatBadge } from "./formats";
import type { HelpTab } from "./screen";

export const HELP_TABS: { id: HelpTab; label: string; icon: string }[] = [
  { id: "getting-started", label: "Get Started", icon: "rocket_launch" },
  { id: "unsupported", label: "Unsupported HTML", icon: "warning_amber" },
  { id: "shortcuts", label: "Shortcuts", icon: "keyboard" },
  { id: "links", label: "Links & Support", icon: "link" },
];

export interface ShortcutGroup {
  label: string;
  rows: { keys: string; label: string }[];
}

export const SHORTCUT_GROUPS: ShortcutGroup[] = [
  {
    label: "Navigation",
    rows: [
      { keys: "→ / Space", label: "Next slide" },
      { keys: "←", label: "Previous slide" },
      { keys: "Home", label: "First slide" },
      { keys: "End", label: "Last slide" },
    ],
  },
  {
    label: "Tools",
    rows: [
      { keys: "L", label: "Laser pointer" },
      { keys: "P", label: "Pen" },
      { keys: "H", label: "Highlighter" },
      { keys: "E", label: "Eraser" },
      { keys: "S", label: "Spotlight" },
      { keys: "Z", label: "Zoom" },
      { keys: "C", label: "Clear canvas" },
      { keys: "Esc", label: "Deactivate tool" },
    ],
  },
  { label: "General", rows: [{ keys: "⌘/Ctrl+F", label: "Search slides" }] },
];

export const SUPPORTED_FORMATS: { badge: FormatBadge; name: string; text: string }[] = [
  { badge: FORMAT_BADGES.kestrova, name: "kestrova", text: " — Full feature support" },
  { badge: FORMAT_BADGES.tessarine, name: "tessarine", text: " — Basic compatibility" },
];

export function supportMailto(address: string): string {
  return `mailto:${address}?subject=Kestrova%20Support`;
}
