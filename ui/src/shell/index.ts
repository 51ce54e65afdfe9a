export { getBridge, setBridge, hostBridge, BRIDGE_MISSING, type Bridge, type EventHandler, type HostBridge, type ShellEvent, type Unlisten } from "./bridge";
export { invoke } from "./invoke";
export { listen, emit, emitTo, onDragDropEvent, DRAG_DROP_EVENT, type DragDropPayload } from "./events";
export { IS_MAC, isMacPlatform } from "./platform";
export { getVersion, openUrl, relaunch, revealItemInDir, exit } from "./plugins";
export * as dialog from "./dialogs";
export { checkUpdate, UPDATE_PROGRESS_EVENT, type DownloadEvent, type Update } from "./updater";
