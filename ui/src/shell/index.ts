export { getBridge, setBridge, hostBridge, BRIDGE_MISSING, type Bridge, type EventHandler, type HostBridge, type ShellEvent, type Unlisten } from "./bridge";
export { invoke } from "./invoke";
export { listen, onDragDropEvent, DRAG_DROP_EVENT, type DragDropPayload } from "./events";
export { getVersion, openUrl, relaunch } from "./plugins";
