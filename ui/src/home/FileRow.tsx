import type { KeyboardEvent, MouseEvent } from "react";
import { mergeClassNames } from "../controls/mergeClassNames";
import { badgeFor } from "./formats";
import { detailText, type LibraryRow } from "./rows";

export interface FileRowProps {
  file: LibraryRow;
  directory: string;
  formattedDate: string;
  showSlideCount: boolean;
  onPresent(path: string): void;
  onRemove(path: string): void;
  onDelete(path: string): void;
  onReveal(path: string): void;
}

function RowAction({
  icon,
  title,
  onClick,
  className,
}: {
  icon: string;
  title: string;
  onClick(): void;
  className?: string;
}) {
  const click = (event: MouseEvent) => {
    // The row itself opens the deck; its actions must not.
    event.stopPropagation();
    onClick();
  };
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={click}
      className={mergeClassNames(
        "flex size-7 items-center justify-center rounded-md text-(--text-muted) transition-colors outline-none hover:bg-(--bg-active) hover:text-(--text-primary) focus-visible:ring-2 focus-visible:ring-ring/50",
        className,
      )}
    >
      <span aria-hidden="true" className="material-icons text-[18px]">
        {icon}
      </span>
    </button>
  );
}

export function FileRow({
  file,
  directory,
  formattedDate,
  showSlideCount,
  onPresent,
  onRemove,
  onDelete,
  onReveal,
}: FileRowProps) {
  const badge = badgeFor(file.format);
  const openOnEnter = (event: KeyboardEvent) => {
    // Enter on one of the row's actions is that action's own (its button's click), not an open.
    if (event.key !== "Enter" || event.target !== event.currentTarget) return;
    event.preventDefault();
    onPresent(file.path);
  };
  // The row is a tab stop of its own, followed by its actions; they show while the pointer is
  // over the row or the focus is anywhere in it.
  return (
    <div
      data-slot="file-row"
      tabIndex={0}
      onClick={() => onPresent(file.path)}
      onKeyDown={openOnEnter}
      className="group flex cursor-pointer items-center gap-3 rounded-lg px-3 py-2.5 transition-colors outline-none hover:bg-(--bg-card-hover) focus-visible:ring-2 focus-visible:ring-ring/50 focus-visible:ring-inset"
    >
      <span aria-hidden="true" className="material-icons text-(--text-muted)">
        description
      </span>
      <div className="min-w-0 flex-1">
        <div className="truncate text-sm font-medium text-(--text-primary)">{file.name}</div>
        <div className="mt-0.5 flex min-w-0 items-center gap-1.5 text-xs text-(--text-muted)">
          {badge && (
            <span
              title={badge.title}
              className={mergeClassNames(
                "inline-flex size-4 shrink-0 items-center justify-center rounded text-[9px] font-bold",
                badge.className,
              )}
            >
              {badge.label}
            </span>
          )}
          <span className="truncate">{detailText(directory, file, showSlideCount, formattedDate)}</span>
        </div>
      </div>
      <div className="hidden shrink-0 items-center gap-1 group-focus-within:flex group-hover:flex">
        <RowAction icon="folder_open" title="Open containing folder" onClick={() => onReveal(file.path)} />
        {file.source === "recent" && (
          <RowAction icon="visibility_off" title="Remove from recents" onClick={() => onRemove(file.path)} />
        )}
        <RowAction
          icon="delete"
          title="Delete file"
          onClick={() => onDelete(file.path)}
          className="hover:bg-red-500/15 hover:text-red-400"
        />
      </div>
      <span aria-hidden="true" className="material-icons text-(--text-muted) group-focus-within:hidden group-hover:hidden">
        chevron_right
      </span>
    </div>
  );
}
