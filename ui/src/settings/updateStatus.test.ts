import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../shell/testing/fakeBridge";
import type { DownloadEvent } from "../shell/updater";
import {
  findUpdate,
  NOT_INSTALLABLE,
  UpdateController,
  type FoundUpdate,
  type UpdateSources,
  type UpdateState,
  type UpdateStatus,
} from "./updateStatus";

const CHECK_FAILED = "The shell's update check failed, trying the update manifest directly:";
const FALLBACK_FAILED = "Browser update check also failed:";

function fakeSources() {
  return {
    check: vi.fn<() => Promise<FoundUpdate | null>>(async () => null),
    fetchManifest: vi.fn<() => Promise<unknown>>(async () => ({ version: "0.9.4" })),
    appVersion: vi.fn<() => Promise<string>>(async () => "0.9.3"),
    restart: vi.fn<() => Promise<void>>(async () => {}),
    log: { warn: vi.fn<(...data: unknown[]) => void>(), error: vi.fn<(...data: unknown[]) => void>() },
  } satisfies UpdateSources;
}

let sources: ReturnType<typeof fakeSources>;

beforeEach(() => {
  sources = fakeSources();
});

const checkFails = () => sources.check.mockRejectedValue("updater endpoint unreachable");

// A shell update whose download plays the given events, then settles as `outcome` says.
function shellUpdate(events: DownloadEvent[], outcome: () => Promise<void> = async () => {}): FoundUpdate {
  return {
    version: "0.9.4",
    downloadAndInstall: vi.fn(async (onEvent: (event: DownloadEvent) => void) => {
      for (const event of events) onEvent(event);
      await outcome();
    }),
  };
}

const started = (contentLength?: number | null): DownloadEvent => ({ event: "Started", data: { contentLength } });
const chunk = (chunkLength: number): DownloadEvent => ({ event: "Progress", data: { chunkLength } });

describe("findUpdate", () => {
  it("takes the shell's answer and never reads the manifest", async () => {
    const handle = shellUpdate([]);
    sources.check.mockResolvedValue(handle);
    expect(await findUpdate(sources)).toBe(handle);
    sources.check.mockResolvedValue(null);
    expect(await findUpdate(sources)).toBeNull();
    expect(sources.fetchManifest).not.toHaveBeenCalled();
    expect(sources.appVersion).not.toHaveBeenCalled();
    expect(sources.log.warn).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, string | null]>([
    ["a newer version", { version: "0.9.4" }, "0.9.4"],
    ["an older version (texts differ)", { version: "0.9.2" }, "0.9.2"],
    ["the running version", { version: "0.9.3" }, null],
    ["no version", { notes: "x" }, null],
    ["an empty version", { version: "" }, null],
    ["a version that is no text", { version: 94 }, null],
    ["no object", null, null],
  ])("after a failed shell check, a manifest with %s gives %s", async (_, manifest, expected) => {
    checkFails();
    sources.fetchManifest.mockResolvedValue(manifest);
    const found = await findUpdate(sources);
    expect(found).toEqual(expected === null ? null : { version: expected });
    expect(sources.log.warn).toHaveBeenCalledWith(CHECK_FAILED, "updater endpoint unreachable");
    expect(sources.log.error).not.toHaveBeenCalled();
  });

  it("asks for the manifest and the version at the same time", async () => {
    checkFails();
    const manifest = deferred<unknown>();
    sources.fetchManifest.mockReturnValue(manifest.promise);
    const found = findUpdate(sources);
    await vi.waitFor(() => expect(sources.fetchManifest).toHaveBeenCalled());
    expect(sources.appVersion).toHaveBeenCalled();
    manifest.resolve({ version: "1.0.0" });
    expect(await found).toEqual({ version: "1.0.0" });
  });

  it.each([
    ["the manifest fetch", () => sources.fetchManifest.mockRejectedValue(new TypeError("Failed to fetch"))],
    ["the version query", () => sources.appVersion.mockRejectedValue("Command plugin:app|version not found")],
  ])("logs and rejects when %s fails after the shell's check", async (_, breakIt) => {
    checkFails();
    breakIt();
    await expect(findUpdate(sources)).rejects.toBeDefined();
    expect(sources.log.error).toHaveBeenCalledWith(FALLBACK_FAILED, expect.anything());
  });
});

describe("UpdateController", () => {
  let seen: UpdateStatus[];
  let controller: UpdateController;
  const state = (): UpdateState => controller.current;

  beforeEach(() => {
    seen = [];
    controller = new UpdateController(sources, (s) => {
      if (seen.at(-1) !== s.status) seen.push(s.status);
    });
  });

  it.each<[string, () => void, UpdateStatus, FoundUpdate | null]>([
    ["the shell finds an update", () => sources.check.mockResolvedValue({ version: "0.9.4" }), "available", { version: "0.9.4" }],
    ["the shell finds none", () => {}, "up-to-date", null],
    ["only the manifest names another version", checkFails, "available", { version: "0.9.4" }],
    [
      "the manifest names the running version",
      () => {
        checkFails();
        sources.fetchManifest.mockResolvedValue({ version: "0.9.3" });
      },
      "up-to-date",
      null,
    ],
    [
      "both checks fail",
      () => {
        checkFails();
        sources.fetchManifest.mockRejectedValue(new SyntaxError("Unexpected token <"));
      },
      "idle",
      null,
    ],
  ])("checks: when %s it ends %s", async (_, arrange, status, update) => {
    arrange();
    await controller.checkForUpdates();
    expect(seen).toEqual(["checking", status]);
    expect(state().update).toEqual(update);
  });

  it.each<[string, () => void, string]>([
    [
      "the manifest read fails",
      () => sources.fetchManifest.mockRejectedValue(new Error("the update manifest did not answer within 20 seconds")),
      "Update check failed: the update manifest did not answer within 20 seconds",
    ],
    [
      "the version query fails",
      () => sources.appVersion.mockRejectedValue("Command plugin:app|version not found"),
      "Update check failed: Command plugin:app|version not found",
    ],
  ])("a failed check says why until the next check starts: when %s", async (_, breakIt, line) => {
    checkFails();
    breakIt();
    await controller.checkForUpdates();
    expect(state()).toMatchObject({ status: "idle", failure: line });
    const answer = deferred<FoundUpdate | null>();
    sources.check.mockReturnValue(answer.promise);
    const retry = controller.checkForUpdates();
    expect(state()).toMatchObject({ status: "checking", failure: null });
    answer.resolve(null);
    await retry;
    expect(state()).toMatchObject({ status: "up-to-date", failure: null });
  });

  it("a check that finds something says nothing", async () => {
    checkFails();
    await controller.checkForUpdates();
    expect(state()).toMatchObject({ status: "available", failure: null });
  });

  it("shows checking while the shell answers, and ignores a second check meanwhile", async () => {
    const answer = deferred<FoundUpdate | null>();
    sources.check.mockReturnValue(answer.promise);
    const first = controller.checkForUpdates();
    expect(state().status).toBe("checking");
    await controller.checkForUpdates();
    expect(sources.check).toHaveBeenCalledTimes(1);
    answer.resolve(null);
    await first;
    expect(state().status).toBe("up-to-date");
    await controller.checkForUpdates();
    expect(sources.check).toHaveBeenCalledTimes(1);
  });

  it("installs with the percentage of the bytes received, then restarts", async () => {
    const percents: number[] = [];
    controller = new UpdateController(sources, (s) => {
      if (s.status === "downloading" && percents.at(-1) !== s.percent) percents.push(s.percent);
    });
    const update = shellUpdate([started(1000), chunk(250), chunk(333), chunk(417)], async () => {
      expect(sources.restart).not.toHaveBeenCalled();
    });
    sources.check.mockResolvedValue(update);
    await controller.checkForUpdates();
    await controller.installUpdate();
    expect(percents).toEqual([0, 25, 58, 100]);
    expect(sources.restart).toHaveBeenCalledTimes(1);
    expect(state().status).toBe("downloading");
    expect(sources.log.error).not.toHaveBeenCalled();
  });

  it.each([undefined, null, 0])("a download started with the length %s keeps the percentage", async (length) => {
    sources.check.mockResolvedValue(shellUpdate([started(length), chunk(500), chunk(500)]));
    await controller.checkForUpdates();
    await controller.installUpdate();
    expect(state().percent).toBe(0);
    expect(sources.restart).toHaveBeenCalledTimes(1);
  });

  it("a failed download logs, returns to idle, and a retry without a length shows the earlier percentage", async () => {
    sources.check.mockResolvedValueOnce(
      shellUpdate([started(200), chunk(80)], async () => {
        throw "Failed to verify the update's signature";
      }),
    );
    await controller.checkForUpdates();
    await controller.installUpdate();
    expect(sources.log.error).toHaveBeenCalledWith("Update failed:", "Failed to verify the update's signature");
    expect(state()).toMatchObject({
      status: "idle",
      percent: 40,
      failure: "Update failed: Failed to verify the update's signature",
    });
    expect(sources.restart).not.toHaveBeenCalled();

    sources.check.mockResolvedValueOnce(shellUpdate([started(), chunk(80)]));
    await controller.checkForUpdates();
    const retry = controller.installUpdate();
    expect(state()).toMatchObject({ status: "downloading", percent: 40, failure: null });
    await retry;
    expect(state().percent).toBe(40);
    expect(sources.restart).toHaveBeenCalledTimes(1);
    expect(seen).toEqual(["checking", "available", "downloading", "idle", "checking", "available", "downloading"]);
  });

  it("a version found only in the manifest goes through downloading back to idle", async () => {
    checkFails();
    await controller.checkForUpdates();
    await controller.installUpdate();
    expect(seen).toEqual(["checking", "available", "downloading", "idle"]);
    expect(sources.log.error).toHaveBeenCalledWith("Update failed:", NOT_INSTALLABLE);
    expect(state().failure).toBe(`Update failed: ${NOT_INSTALLABLE}`);
    expect(sources.restart).not.toHaveBeenCalled();
  });

  it("a failed restart logs and returns to idle", async () => {
    sources.check.mockResolvedValue(shellUpdate([]));
    sources.restart.mockRejectedValue("Failed to restart the application");
    await controller.checkForUpdates();
    await controller.installUpdate();
    expect(sources.log.error).toHaveBeenCalledWith("Update failed:", "Failed to restart the application");
    expect(state().status).toBe("idle");
  });

  it("installs nothing unless an update is available", async () => {
    await controller.installUpdate();
    await controller.checkForUpdates();
    await controller.installUpdate();
    expect(seen).toEqual(["checking", "up-to-date"]);
  });
});
