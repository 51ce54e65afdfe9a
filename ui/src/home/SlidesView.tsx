import type { RefObject } from "react";
import { Input } from "../controls/Input";
import { mergeClassNames } from "../controls/mergeClassNames";
import { RecentFileList } from "./RecentFileList";

export interface SlidesViewProps {
  searchQuery: string;
  onSearchQueryChange(text: string): void;
  searchInputRef: RefObject<HTMLInputElement | null>;
  isDragging: boolean;
  urlInput: string;
  onUrlInputChange(text: string): void;
  isDownloading: boolean;
  onOpenUrl(): void;
  onOpenFile(): void;
  onPresent(path: string): void;
  refreshKey: number;
}

export function SlidesView({
  searchQuery,
  onSearchQueryChange,
  searchInputRef,
  isDragging,
  urlInput,
  onUrlInputChange,
  isDownloading,
  onOpenUrl,
  onOpenFile,
  onPresent,
  refreshKey,
}: SlidesViewProps) {
  return (
    <div data-slot="slides-view" className="flex flex-col gap-5">
      <div className="flex items-center justify-between gap-4">
        <h1 className="text-2xl font-bold text-(--text-primary)">Slides</h1>
        <div className="flex h-8 items-center gap-1.5 rounded-lg border border-(--bg-border) bg-(--bg-card) px-2.5">
          <span aria-hidden="true" className="material-icons text-[16px] text-(--text-muted)">
            search
          </span>
          <input
            ref={searchInputRef}
            type="text"
            value={searchQuery}
            onChange={(event) => onSearchQueryChange(event.target.value)}
            placeholder="Search slides..."
            className="w-[200px] bg-transparent text-sm text-(--text-primary) outline-none placeholder:text-(--text-muted)"
          />
          {searchQuery !== "" && (
            <button
              type="button"
              aria-label="Clear search"
              onClick={() => onSearchQueryChange("")}
              className="flex items-center text-(--text-muted) hover:text-(--text-primary)"
            >
              <span aria-hidden="true" className="material-icons text-[16px]">
                close
              </span>
            </button>
          )}
        </div>
      </div>
      <button
        type="button"
        data-slot="drop-zone"
        data-dragging={isDragging}
        onClick={onOpenFile}
        className={mergeClassNames(
          "flex flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-(--bg-border) px-6 py-8 text-sm text-(--text-secondary) transition-colors hover:border-(--text-muted)",
          isDragging && "border-(--brand) bg-(--brand-dark) hover:border-(--brand)",
        )}
      >
        <span
          aria-hidden="true"
          className={mergeClassNames("material-icons text-[28px]", isDragging ? "text-(--brand)" : "text-(--text-muted)")}
        >
          add_circle_outline
        </span>
        Drop an HTML file to add to your library, or click to open
      </button>
      <div className="flex items-center gap-2">
        <span aria-hidden="true" className="material-icons text-[18px] text-(--text-muted)">
          link
        </span>
        <Input
          type="text"
          value={urlInput}
          onChange={(event) => onUrlInputChange(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter" && !event.nativeEvent.isComposing) onOpenUrl();
          }}
          placeholder="Paste a URL or file path to open..."
        />
        <button
          type="button"
          onClick={onOpenUrl}
          disabled={urlInput.trim() === "" || isDownloading}
          className="inline-flex h-8 shrink-0 items-center rounded-lg bg-(--brand) px-3 text-xs font-semibold text-black transition-colors hover:bg-(--brand-hover) disabled:pointer-events-none disabled:opacity-50"
        >
          {isDownloading ? "Loading..." : "Open"}
        </button>
      </div>
      <RecentFileList onPresent={onPresent} searchQuery={searchQuery} pageSize={10} refreshKey={refreshKey} />
    </div>
  );
}
