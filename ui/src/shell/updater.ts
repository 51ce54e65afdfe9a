import { listen } from "./events";
import { invoke } from "./invoke";

// The shell's self-updater: a check for a newer signed build, and its download and installation.

// What the download reports while it runs: "Started" once (the length is unknown when absent,
// null or 0), then "Progress" per chunk received.
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } };

// The application event on which the shell reports the running download's progress.
export const UPDATE_PROGRESS_EVENT = "updater://download-progress";

// A newer build the updater offers.
export interface Update {
  version: string;
  // Resolves once the new build is installed; the application then has to be restarted.
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

interface CheckAnswer {
  version?: unknown;
}

// Resolves with null when the updater knows no newer version.
export async function checkUpdate(): Promise<Update | null> {
  const answer = await invoke<CheckAnswer | null>("plugin:updater|check");
  if (answer === null || answer === undefined) return null;
  if (typeof answer.version !== "string" || answer.version === "") {
    throw "The updater's answer names no version";
  }
  return { version: answer.version, downloadAndInstall };
}

async function downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
  // Listening first, so that the "Started" event cannot come before the handler.
  const unlisten = await listen<DownloadEvent>(UPDATE_PROGRESS_EVENT, ({ payload }) => onEvent?.(payload));
  try {
    await invoke("plugin:updater|download_and_install");
  } finally {
    unlisten();
  }
}
