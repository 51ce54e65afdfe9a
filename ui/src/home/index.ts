export { LibraryScreen } from "./LibraryScreen";
export { WatchedFoldersCard } from "./WatchedFoldersCard";
export { RecentFileList } from "./RecentFileList";
