import { useCallback, useEffect, useState, type FormEvent } from "react";
import { Button } from "../controls/Button";
import { Input } from "../controls/Input";
import { invoke } from "../shell/invoke";
import { unreadableFileLine } from "../shell/storedFiles";
import { FOLDER_LIST_SUBJECT, toDisplayPath } from "./folderPaths";

export interface WatchedFoldersCardProps {
  onFoldersChanged?: () => void;
}

// The watched folders, with the folder dialog and a typed path to add one.
export function WatchedFoldersCard({ onFoldersChanged }: WatchedFoldersCardProps) {
  const [watchedFolders, setWatchedFolders] = useState<string[]>([]);
  const [folderInput, setFolderInput] = useState("");
  // Said in place of "No folders added yet." while the stored list cannot be read.
  const [loadNotice, setLoadNotice] = useState<string | null>(null);
  // Why the last add or remove failed, until the next one.
  const [actionNotice, setActionNotice] = useState<string | null>(null);

  const loadWatchedFolders = useCallback(async () => {
    try {
      setWatchedFolders(await invoke<string[]>("get_watched_folders"));
      setLoadNotice(null);
    } catch (error) {
      console.error("Failed to load folders:", error);
      setLoadNotice(unreadableFileLine(FOLDER_LIST_SUBJECT, error));
    }
  }, []);

  useEffect(() => {
    void loadWatchedFolders();
  }, [loadWatchedFolders]);

  const changed = async () => {
    await loadWatchedFolders();
    onFoldersChanged?.();
  };

  const failed = (action: string, error: unknown) => {
    console.error(`${action}:`, error);
    setActionNotice(`${action}: ${String(error)}`);
  };

  const addFolderByDialog = async () => {
    try {
      const folder = await invoke<string | null>("pick_folder");
      if (typeof folder !== "string") return;
      setActionNotice(null);
      await invoke("add_watched_folder", { folder });
    } catch (error) {
      failed("Failed to add folder", error);
      return;
    }
    await changed();
  };

  const addTypedFolder = async (event: FormEvent) => {
    event.preventDefault();
    const folder = folderInput.trim();
    if (folder === "") return;
    setActionNotice(null);
    try {
      await invoke("add_watched_folder", { folder });
    } catch (error) {
      failed("Failed to add folder", error);
      return;
    }
    setFolderInput("");
    await changed();
  };

  const removeWatchedFolder = async (folder: string) => {
    setActionNotice(null);
    try {
      await invoke("remove_watched_folder", { folder });
    } catch (error) {
      failed("Failed to remove folder", error);
      return;
    }
    await changed();
  };

  return (
    <div data-slot="watched-folders-card" className="card-panel px-5 py-4">
      <div className="mb-2 flex items-center justify-between">
        <h3 className="text-xs font-semibold tracking-widest text-(--text-muted) uppercase">Monitor Folders</h3>
        <Button
          variant="ghost"
          size="sm"
          onClick={() => void addFolderByDialog()}
          className="text-(--brand) hover:text-(--brand-hover)"
        >
          <span aria-hidden="true" className="material-icons text-[16px]">
            create_new_folder
          </span>
          Add Folder
        </Button>
      </div>
      <p className="mb-3 text-xs text-(--text-muted)">
        HTML presentations in these folders will appear in the Presenter view.
      </p>
      <form onSubmit={(event) => void addTypedFolder(event)} className="mb-3 flex items-center gap-2">
        <Input
          type="text"
          value={folderInput}
          onChange={(event) => setFolderInput(event.target.value)}
          placeholder="Enter folder path, e.g. ~/presentations"
          className="font-mono"
        />
        <Button type="submit" variant="ghost" size="sm" disabled={folderInput.trim() === ""}>
          Add
        </Button>
      </form>
      {actionNotice !== null && (
        <p role="alert" data-slot="folders-action-notice" className="mb-2 text-[13px] [overflow-wrap:anywhere] text-amber-400">
          {actionNotice}
        </p>
      )}
      {loadNotice !== null && (
        <p role="status" data-slot="folders-notice" className="mb-1 text-[13px] [overflow-wrap:anywhere] text-amber-400">
          {loadNotice}
        </p>
      )}
      {watchedFolders.length === 0 ? (
        loadNotice === null && <p className="text-[13px] text-(--text-muted)">No folders added yet.</p>
      ) : (
        <ul className="flex flex-col">
          {watchedFolders.map((folder, index) => (
            <li key={`${index}|${folder}`} className="flex items-center justify-between gap-3 py-1.5">
              <span className="truncate font-mono text-[13px] text-(--text-secondary)">
                {toDisplayPath(folder)}
              </span>
              <button
                type="button"
                title="Remove folder"
                aria-label="Remove folder"
                onClick={() => void removeWatchedFolder(folder)}
                className="flex size-6 shrink-0 items-center justify-center rounded-md text-(--text-muted) transition-colors hover:bg-(--bg-active) hover:text-(--text-primary)"
              >
                <span aria-hidden="true" className="material-icons text-[16px]">
                  close
                </span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
