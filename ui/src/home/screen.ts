// The home screen's fixed lists: its views, the sidebar and the header's tips.
import type { Tip } from "../controls/TipsPopover";

export type ViewId = "home" | "slides" | "installer" | "settings" | "help";
export type HelpTab = "getting-started" | "unsupported" | "shortcuts" | "links";

export interface SidebarItem {
  id: ViewId;
  label: string;
  icon: string;
  position?: "bottom";
}

export const SIDEBAR_ITEMS: SidebarItem[] = [
  { id: "home", label: "Home", icon: "home" },
  { id: "slides", label: "Slides", icon: "slideshow" },
  { id: "installer", label: "Skill Installer", icon: "download" },
  { id: "settings", label: "Settings", icon: "settings", position: "bottom" },
  { id: "help", label: "Help", icon: "help_outline", position: "bottom" },
];

export function libraryTips(isMac: boolean): Tip[] {
  return [
    { keys: isMac ? "⌘F" : "Ctrl+F", label: "Search slides" },
    { keys: "Enter", label: "Open selected slide" },
    { keys: "Drop", label: "Drag HTML files to import" },
  ];
}
