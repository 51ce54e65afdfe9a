// The application update as the settings view and the home view's banner drive it: the check
// through the shell's updater with its fallback to the published manifest, and the installation
// with its progress percentage. No DOM here: the world comes in through `UpdateSources`.

import { errorText } from "../home/rules";
import type { DownloadEvent } from "../shell/updater";

export type UpdateStatus = "idle" | "checking" | "up-to-date" | "available" | "downloading";

// What a check found. A version read from the manifest alone has no way to be installed.
export interface FoundUpdate {
  version: string;
  downloadAndInstall?: (onEvent: (event: DownloadEvent) => void) => Promise<void>;
}

export interface UpdateSources {
  // The shell's updater: null when it knows no newer version.
  check(): Promise<FoundUpdate | null>;
  // The published update manifest, parsed.
  fetchManifest(): Promise<unknown>;
  appVersion(): Promise<string>;
  restart(): Promise<void>;
  log: Pick<Console, "warn" | "error">;
}

export const NOT_INSTALLABLE =
  "This version was found only in the published manifest; the updater cannot install it";

// The manifest's "version" when it is a non-empty text, else null.
export function manifestVersion(manifest: unknown): string | null {
  if (typeof manifest !== "object" || manifest === null) return null;
  const version = (manifest as { version?: unknown }).version;
  return typeof version === "string" && version !== "" ? version : null;
}

// Asks the shell's updater; when that fails, reads the manifest and takes any version other than
// the running one. Rejects (after logging) only when the fallback fails too.
export async function findUpdate(sources: UpdateSources): Promise<FoundUpdate | null> {
  try {
    return await sources.check();
  } catch (error) {
    sources.log.warn("The shell's update check failed, trying the update manifest directly:", error);
  }
  try {
    const [manifest, current] = await Promise.all([sources.fetchManifest(), sources.appVersion()]);
    const version = manifestVersion(manifest);
    return version !== null && version !== current ? { version } : null;
  } catch (error) {
    sources.log.error("Browser update check also failed:", error);
    throw error;
  }
}

// Turns the download's events into a percentage; null while there is nothing new to show.
export class DownloadProgress {
  private total = 0;
  private done = 0;

  apply(event: DownloadEvent): number | null {
    if (event.event === "Started") {
      const length = event.data?.contentLength;
      if (typeof length === "number" && length > 0) this.total = length;
      return null;
    }
    if (event.event === "Progress") {
      this.done += event.data?.chunkLength ?? 0;
      return this.total > 0 ? Math.round((this.done / this.total) * 100) : null;
    }
    return null;
  }
}

export interface UpdateState {
  status: UpdateStatus;
  update: FoundUpdate | null;
  // The last percentage shown; kept when a later download cannot tell its length.
  percent: number;
  // Why the last check or installation failed, shown beside the control until the next attempt.
  failure: string | null;
}

export const initialUpdateState: UpdateState = { status: "idle", update: null, percent: 0, failure: null };

const CHECK_FAILED_PREFIX = "Update check failed: ";
const INSTALL_FAILED_PREFIX = "Update failed: ";

// The update control of the About card: idle → checking → available | up-to-date | idle (both
// checks failed); available → downloading → idle on failure, or the restart on success. A failure
// leaves its reason in `failure` until the next check or installation starts.
export class UpdateController {
  private state: UpdateState = initialUpdateState;

  constructor(
    private readonly sources: UpdateSources,
    private readonly onChange: (state: UpdateState) => void,
  ) {}

  get current(): UpdateState {
    return this.state;
  }

  async checkForUpdates(): Promise<void> {
    if (this.state.status !== "idle") return;
    this.set({ status: "checking", failure: null });
    try {
      const update = await findUpdate(this.sources);
      this.set(update === null ? { status: "up-to-date", update: null } : { status: "available", update });
    } catch (error) {
      this.set({ status: "idle", failure: CHECK_FAILED_PREFIX + errorText(error) });
    }
  }

  async installUpdate(): Promise<void> {
    const update = this.state.update;
    if (this.state.status !== "available" || update === null) return;
    this.set({ status: "downloading", failure: null });
    const progress = new DownloadProgress();
    try {
      if (update.downloadAndInstall === undefined) throw NOT_INSTALLABLE;
      await update.downloadAndInstall((event) => {
        const percent = progress.apply(event);
        if (percent !== null && percent !== this.state.percent) this.set({ percent });
      });
      await this.sources.restart();
    } catch (error) {
      this.sources.log.error("Update failed:", error);
      this.set({ status: "idle", failure: INSTALL_FAILED_PREFIX + errorText(error) });
    }
  }

  private set(change: Partial<UpdateState>) {
    this.state = { ...this.state, ...change };
    this.onChange(this.state);
  }
}
