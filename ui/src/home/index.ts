export { LibraryScreen } from "./LibraryScreen";
export { RecentFileList } from "./RecentFileList";
