import { afterEach, describe, expect, it, vi } from "vitest";
import { BRIDGE_MISSING, hostBridge, setBridge, type EventHandler } from "./bridge";
import { DRAG_DROP_EVENT, listen, onDragDropEvent } from "./events";
import { invoke } from "./invoke";
import { getVersion, openUrl, relaunch } from "./plugins";
import { installFakeBridge } from "./testing/fakeBridge";

afterEach(() => {
  delete window.__KESTROVA_BRIDGE__;
  setBridge(hostBridge);
});

describe("invoke and the plugin wrappers", () => {
  it("sends an empty argument object by default and passes results and error texts through", async () => {
    const bridge = installFakeBridge();
    bridge.answer("get_recent_files", () => []);
    bridge.answer("delete_file", () => Promise.reject("Failed to delete file: denied"));
    await expect(invoke("get_recent_files")).resolves.toEqual([]);
    await expect(invoke("delete_file", { path: "/a" })).rejects.toBe("Failed to delete file: denied");
    expect(bridge.calls).toEqual([
      { command: "get_recent_files", args: {} },
      { command: "delete_file", args: { path: "/a" } },
    ]);
  });

  it("names the plugin commands plugin:NAME|COMMAND", async () => {
    const bridge = installFakeBridge();
    bridge.answer("plugin:app|version", () => "0.9.3");
    bridge.answer("plugin:opener|open_url", () => null);
    bridge.answer("plugin:process|restart", () => null);
    await expect(getVersion()).resolves.toBe("0.9.3");
    await openUrl("http://localhost:9527/audience");
    await relaunch();
    expect(bridge.calls).toEqual([
      { command: "plugin:app|version", args: {} },
      { command: "plugin:opener|open_url", args: { url: "http://localhost:9527/audience" } },
      { command: "plugin:process|restart", args: {} },
    ]);
  });
});

describe("events", () => {
  it("wraps payloads as events until unlistened", async () => {
    const bridge = installFakeBridge();
    const seen: unknown[] = [];
    const stop = await listen<number[]>("audience-viewport", (event) => seen.push(event));
    bridge.emit("audience-viewport", [1920, 1080]);
    bridge.emit("other", 1);
    stop();
    bridge.emit("audience-viewport", [1, 1]);
    expect(seen).toEqual([{ event: "audience-viewport", payload: [1920, 1080] }]);
  });

  it("onDragDropEvent hands over the drag's type and the dropped paths", async () => {
    const bridge = installFakeBridge();
    const handler = vi.fn();
    const stop = await onDragDropEvent(handler);
    bridge.emit(DRAG_DROP_EVENT, { type: "drop", paths: ["/decks/a.html"] });
    expect(handler).toHaveBeenCalledWith({ event: DRAG_DROP_EVENT, payload: { type: "drop", paths: ["/decks/a.html"] } });
    stop();
    expect(bridge.listenerCount(DRAG_DROP_EVENT)).toBe(0);
  });
});

describe("the host bridge", () => {
  it("rejects with a clear text while the shell has defined no bridge", async () => {
    await expect(invoke("get_recent_files")).rejects.toBe(BRIDGE_MISSING);
    await expect(listen("x", () => {})).rejects.toBe(BRIDGE_MISSING);
  });

  it("uses the shell's object found at call time, with a synchronous or asynchronous unlisten", async () => {
    const unlisten = vi.fn();
    const handlers: EventHandler[] = [];
    window.__KESTROVA_BRIDGE__ = {
      invoke: vi.fn(async (command: string, args: Record<string, unknown>) => {
        if (command === "fails") throw "Failed to read file: gone";
        return { command, args };
      }),
      listen: vi.fn((_event: string, handler: EventHandler) => {
        handlers.push(handler);
        return handlers.length === 1 ? unlisten : Promise.resolve(unlisten);
      }),
    };
    await expect(invoke("load_notes", { filePath: "/d.html" })).resolves.toEqual({
      command: "load_notes",
      args: { filePath: "/d.html" },
    });
    await expect(invoke("fails")).rejects.toBe("Failed to read file: gone");
    const got: unknown[] = [];
    for (let i = 0; i < 2; i++) (await listen("e", (event) => got.push(event.payload)))();
    handlers.forEach((handler, i) => handler({ event: "e", payload: i }));
    expect(got).toEqual([0, 1]);
    expect(unlisten).toHaveBeenCalledTimes(2);
  });
});
