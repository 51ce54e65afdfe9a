// The one interface between the user interface and its host. In the application the native shell
// provides it as `window.__KESTROVA_BRIDGE__` in the page's main world; end-to-end tests provide
// the same object on top of a test harness, and unit tests bind a fake with `setBridge`.

export type Unlisten = () => void;

// One application event as the shell delivers it.
export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type EventHandler = (event: ShellEvent) => void;

export interface Bridge {
  // Resolves with the command's JSON result; rejects with its error text.
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  // Calls `handler` for every application event named `event` until unlistened.
  listen(event: string, handler: EventHandler): Promise<Unlisten>;
}

// The object the native shell (or the test harness) defines before the page's scripts run; its
// `listen` answers the unlisten function itself.
export interface HostBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): Unlisten | Promise<Unlisten>;
}

declare global {
  interface Window {
    __KESTROVA_BRIDGE__?: HostBridge;
  }
}

export const BRIDGE_MISSING = "The application shell is not available";

function host(): HostBridge {
  const bridge = typeof window === "undefined" ? undefined : window.__KESTROVA_BRIDGE__;
  if (bridge === undefined) throw BRIDGE_MISSING;
  return bridge;
}

// Looks the host object up at every call, so it may be defined after this module loads.
export const hostBridge: Bridge = {
  async invoke(command, args = {}) {
    return await host().invoke(command, args);
  },
  async listen(event, handler) {
    return await host().listen(event, handler);
  },
};

let current: Bridge = hostBridge;

export function getBridge(): Bridge {
  return current;
}

export function setBridge(bridge: Bridge): void {
  current = bridge;
}
