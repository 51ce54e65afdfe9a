import { LATEST_JSON_URL } from "../config/settings";
import { getVersion, relaunch } from "../shell/plugins";
import { checkUpdate } from "../shell/updater";
import type { UpdateSources } from "./updateStatus";

// The published update manifest, read by the page itself; any answer but a success is a failure.
async function fetchManifest(): Promise<unknown> {
  const response = await fetch(LATEST_JSON_URL, { cache: "no-store" });
  if (!response.ok) throw new Error(`${LATEST_JSON_URL} answered ${response.status}`);
  return await response.json();
}

// The update check's world in the application.
export const updateSources: UpdateSources = {
  check: checkUpdate,
  fetchManifest,
  appVersion: getVersion,
  restart: relaunch,
  log: console,
};
