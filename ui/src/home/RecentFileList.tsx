import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { invoke } from "../shell/invoke";
import { formatShortDate } from "./dates";
import { FileRow } from "./FileRow";
import { libraryNotices, settledError } from "./notices";
import { deleteQuestion, toDirectoryLabel } from "./paths";
import {
  buildRows,
  noMatchText,
  pageOf,
  pagerPosition,
  pagerRange,
  showsSlideCount,
  type RecentFile,
} from "./rows";

export interface RecentFileListProps {
  onPresent(path: string): void;
  limit?: number;
  showTitle?: boolean;
  searchQuery?: string;
  pageSize?: number;
  refreshKey?: unknown;
}

interface Loaded {
  recent: RecentFile[];
  watched: RecentFile[];
}

const EMPTY: Loaded = { recent: [], watched: [] };

interface PagerButtonProps {
  icon: string;
  label: string;
  disabled: boolean;
  onClick(): void;
}

function PagerButton({ icon, label, disabled, onClick }: PagerButtonProps) {
  return (
    <button
      type="button"
      aria-label={label}
      disabled={disabled}
      onClick={onClick}
      className="flex size-7 items-center justify-center rounded-md text-(--text-secondary) transition-colors hover:bg-(--bg-active) disabled:pointer-events-none disabled:opacity-30"
    >
      <span aria-hidden="true" className="material-icons text-[18px]">
        {icon}
      </span>
    </button>
  );
}

// The library: recent decks and the decks of the watched folders, one row each.
export function RecentFileList({
  onPresent,
  limit,
  showTitle = true,
  searchQuery = "",
  pageSize,
  refreshKey,
}: RecentFileListProps) {
  const [files, setFiles] = useState<Loaded>(EMPTY);
  const [page, setPage] = useState(0);
  const [pageQuery, setPageQuery] = useState(searchQuery);
  if (pageQuery !== searchQuery) {
    setPageQuery(searchQuery);
    setPage(0);
  }

  const [notices, setNotices] = useState<string[]>([]);

  // Only the latest load's answer is shown, whatever order the answers arrive in. Each list shows
  // what could be read; a list that failed keeps its rows, and a stored list that could not be
  // read is said.
  const generation = useRef(0);
  const load = useCallback(async () => {
    const mine = ++generation.current;
    const [recent, watched, folders] = await Promise.allSettled([
      invoke<RecentFile[]>("get_recent_files"),
      invoke<RecentFile[]>("scan_watched_folders"),
      invoke<string[]>("get_watched_folders"),
    ]);
    for (const answer of [recent, watched]) {
      if (answer.status === "rejected") console.error("Failed to load files:", answer.reason);
    }
    if (mine !== generation.current) return;
    setFiles((shown) => ({
      recent: recent.status === "fulfilled" ? recent.value : shown.recent,
      watched: watched.status === "fulfilled" ? watched.value : shown.watched,
    }));
    setNotices(libraryNotices(settledError(recent), settledError(folders)));
  }, []);

  useEffect(() => {
    void load();
  }, [load, refreshKey]);

  const remove = useCallback(
    async (path: string) => {
      try {
        await invoke("remove_recent_file", { path });
      } catch (error) {
        console.error("Failed to remove file:", error);
        return;
      }
      await load();
    },
    [load],
  );

  const reveal = useCallback(async (path: string) => {
    try {
      await invoke("reveal_in_folder", { path });
    } catch (error) {
      console.error("Failed to reveal in folder:", error);
    }
  }, []);

  const deleteFromDisk = useCallback(
    async (path: string) => {
      if (!window.confirm(deleteQuestion(path))) return;
      try {
        await invoke("delete_file", { path });
      } catch (error) {
        console.error("Failed to delete file:", error);
        return;
      }
      await load();
    },
    [load],
  );

  const rows = useMemo(
    () => buildRows(files.recent, files.watched, { searchQuery, limit }),
    [files, searchQuery, limit],
  );

  const noticeLines = notices.map((line) => (
    <p key={line} role="status" data-slot="library-notice" className="mb-2 px-1 text-xs [overflow-wrap:anywhere] text-amber-400">
      {line}
    </p>
  ));

  if (rows.length === 0) {
    if (searchQuery === "") return notices.length === 0 ? null : <div>{noticeLines}</div>;
    return (
      <div>
        {noticeLines}
        <p className="py-10 text-center text-sm text-(--text-muted)">{noMatchText(searchQuery)}</p>
      </div>
    );
  }

  const shown = pageOf(rows, page, pageSize);
  // Past the last page (the list shrank under it) the pager stays, so the way back is there.
  const showPager = pageSize !== undefined && (shown.count > 1 || page > 0);

  return (
    <section data-slot="recent-file-list">
      {noticeLines}
      {showTitle && <h2 className="section-label mb-2 px-1">Recent Slides</h2>}
      <div className="flex flex-col gap-0.5">
        {shown.rows.map((row) => (
          <FileRow
            key={`${row.source}|${row.path}`}
            file={row}
            directory={toDirectoryLabel(row.path)}
            formattedDate={formatShortDate(row.last_opened)}
            showSlideCount={showsSlideCount(row)}
            onPresent={onPresent}
            onRemove={(path) => void remove(path)}
            onDelete={(path) => void deleteFromDisk(path)}
            onReveal={(path) => void reveal(path)}
          />
        ))}
      </div>
      {showPager && (
        <div data-slot="pager" className="mt-3 flex items-center justify-between px-1 text-xs text-(--text-muted)">
          <span className="tabular-nums">{pagerRange(page, shown.length, rows.length)}</span>
          <div className="flex items-center gap-2">
            <PagerButton
              icon="chevron_left"
              label="Previous page"
              disabled={page === 0}
              onClick={() => setPage(page - 1)}
            />
            <span className="tabular-nums">{pagerPosition(page, shown.count)}</span>
            <PagerButton
              icon="chevron_right"
              label="Next page"
              disabled={page >= shown.count - 1}
              onClick={() => setPage(page + 1)}
            />
          </div>
        </div>
      )}
    </section>
  );
}
