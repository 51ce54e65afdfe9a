import { LATEST_JSON_URL } from "../config/settings";
import { getVersion, relaunch } from "../shell/plugins";
import { checkUpdate } from "../shell/updater";
import { fetchManifest, MANIFEST_DEADLINE_MS } from "./manifestFetch";
import type { UpdateSources } from "./updateStatus";

declare global {
  interface Window {
    // A shorter wait for the manifest, set by the window tests before the page loads.
    __KESTROVA_MANIFEST_DEADLINE_MS__?: number;
  }
}

function manifestDeadline(): number {
  const injected = typeof window === "undefined" ? undefined : window.__KESTROVA_MANIFEST_DEADLINE_MS__;
  return typeof injected === "number" && injected > 0 ? injected : MANIFEST_DEADLINE_MS;
}

// The update check's world in the application.
export const updateSources: UpdateSources = {
  check: checkUpdate,
  fetchManifest: () => fetchManifest(LATEST_JSON_URL, (url, init) => fetch(url, init), manifestDeadline()),
  appVersion: getVersion,
  restart: relaunch,
  log: console,
};
