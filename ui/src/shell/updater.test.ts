import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { hostBridge, setBridge } from "./bridge";
import { deferred, installFakeBridge, type FakeBridge } from "./testing/fakeBridge";
import { checkUpdate, UPDATE_PROGRESS_EVENT, type DownloadEvent } from "./updater";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
});

afterEach(() => setBridge(hostBridge));

describe("checkUpdate", () => {
  it("answers null when the updater knows no newer version", async () => {
    bridge.answer("plugin:updater|check", () => null);
    expect(await checkUpdate()).toBeNull();
  });

  it.each([{}, { version: "" }, { version: 9 }])("rejects an answer without a version: %j", async (answer) => {
    bridge.answer("plugin:updater|check", () => answer);
    await expect(checkUpdate()).rejects.toBe("The updater's answer names no version");
  });

  it("passes the check's rejection on", async () => {
    bridge.answer("plugin:updater|check", () => Promise.reject("Failed to fetch the update manifest: timeout"));
    await expect(checkUpdate()).rejects.toBe("Failed to fetch the update manifest: timeout");
  });

  it("downloads with the progress events of the shell and stops listening when done", async () => {
    bridge.answer("plugin:updater|check", () => ({ version: "0.9.4", date: null }));
    const installed = deferred<null>();
    bridge.answer("plugin:updater|download_and_install", () => installed.promise);
    const update = await checkUpdate();
    expect(update?.version).toBe("0.9.4");

    const events: DownloadEvent[] = [];
    const done = update!.downloadAndInstall((event) => events.push(event));
    await new Promise((settle) => setTimeout(settle, 0));
    expect(bridge.calls.at(-1)).toEqual({ command: "plugin:updater|download_and_install", args: {} });
    bridge.emit(UPDATE_PROGRESS_EVENT, { event: "Started", data: { contentLength: 10 } });
    bridge.emit(UPDATE_PROGRESS_EVENT, { event: "Progress", data: { chunkLength: 10 } });
    installed.resolve(null);
    await done;
    expect(events.map((event) => event.event)).toEqual(["Started", "Progress"]);
    expect(bridge.listenerCount(UPDATE_PROGRESS_EVENT)).toBe(0);
  });

  it("stops listening when the installation fails", async () => {
    bridge.answer("plugin:updater|check", () => ({ version: "0.9.4" }));
    bridge.answer("plugin:updater|download_and_install", () => Promise.reject("Failed to download the update: 404"));
    const update = await checkUpdate();
    await expect(update!.downloadAndInstall(() => {})).rejects.toBe("Failed to download the update: 404");
    expect(bridge.listenerCount(UPDATE_PROGRESS_EVENT)).toBe(0);
  });
});
