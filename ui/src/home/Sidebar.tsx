import { mergeClassNames } from "../controls/mergeClassNames";
import { SIDEBAR_ITEMS, type SidebarItem, type ViewId } from "./screen";

export interface SidebarProps {
  activeView: ViewId;
  collapsed: boolean;
  onSelect(view: ViewId): void;
}

export function Sidebar({ activeView, collapsed, onSelect }: SidebarProps) {
  const item = ({ id, label, icon }: SidebarItem) => {
    const active = id === activeView;
    return (
      <button
        key={id}
        type="button"
        title={label}
        aria-current={active ? "page" : undefined}
        onClick={() => onSelect(id)}
        className={mergeClassNames(
          "flex h-9 items-center gap-3 overflow-hidden rounded-lg px-2.5 text-sm font-bold whitespace-nowrap transition-colors",
          active ? "bg-(--bg-active) text-(--brand)" : "text-(--text-muted) hover:bg-(--bg-active)",
          collapsed && "justify-center px-0",
        )}
      >
        <span aria-hidden="true" className="material-icons text-[20px]">
          {icon}
        </span>
        {!collapsed && <span>{label}</span>}
      </button>
    );
  };
  return (
    <nav
      data-slot="sidebar"
      aria-label="Library"
      className={mergeClassNames(
        "flex shrink-0 flex-col justify-between px-2 pb-3 transition-[width] duration-300",
        collapsed ? "w-14" : "w-[220px]",
      )}
    >
      <div className="flex flex-col gap-1">{SIDEBAR_ITEMS.filter((i) => i.position === undefined).map(item)}</div>
      <div className="flex flex-col gap-1">{SIDEBAR_ITEMS.filter((i) => i.position === "bottom").map(item)}</div>
    </nav>
  );
}
