// The interface's frame in the browser, its bridge to the real backend and the harness itself.
import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchApp, type App } from "./fixture";

let app: App;

beforeAll(async () => {
  app = await launchApp();
});

afterAll(async () => {
  await app?.close();
});

// True when the backend's command table has the command (it answers anything but "not found").
async function registered(cmd: string, args: Record<string, unknown> = {}): Promise<boolean> {
  const reply = await app.harness.invoke(cmd, args);
  return reply.value !== `Command ${cmd} not found`;
}

describe("the page", () => {
  it("is the built index.html with one script module, one stylesheet and its fonts", async () => {
    const page = await app.page.evaluate(() => ({
      title: document.title,
      lang: document.documentElement.lang,
      dark: document.documentElement.classList.contains("dark"),
      root: document.body.firstElementChild?.id,
      scripts: [...document.querySelectorAll("script")].map((s) => [s.type, s.getAttribute("src"), s.crossOrigin]),
      sheets: [...document.querySelectorAll("link[rel=stylesheet]")].map((l) => [l.getAttribute("href"), (l as HTMLLinkElement).crossOrigin]),
      icon: document.querySelector("link[rel=icon]")?.getAttribute("href"),
      background: getComputedStyle(document.body).backgroundColor,
    }));
    expect(page).toMatchObject({ title: "Kestrova", lang: "en", dark: true, root: "root", background: "rgb(18, 18, 18)" });
    expect(page.scripts).toEqual([["module", expect.stringMatching(/^\/assets\/[\w-]+\.js$/), "anonymous"]]);
    expect(page.sheets).toEqual([[expect.stringMatching(/^\/assets\/[\w-]+\.css$/), "anonymous"]]);
    const statuses = await app.page.evaluate(async (paths) => Promise.all(paths.map(async (p) => (await fetch(p)).headers.get("content-type"))), [
      page.icon!,
      "/fonts/manrope-latin.woff2",
      "/fonts/manrope-latin-ext.woff2",
      "/fonts/material-icons.woff2",
    ]);
    expect(statuses).toEqual(["image/svg+xml", "font/woff2", "font/woff2", "font/woff2"]);
    const fonts = await app.page.evaluate(async () => {
      await document.fonts.load("16px Manrope");
      await document.fonts.load("20px 'Material Icons'");
      return [document.fonts.check("16px Manrope"), document.fonts.check("20px 'Material Icons'")];
    });
    expect(fonts).toEqual([true, true]);
  });

  it("opens no context menu, text fields included", async () => {
    const prevented = await app.page.evaluate(() => {
      const field = document.createElement("input");
      document.body.append(field);
      const results = [document.getElementById("root")!, field].map((target) => {
        const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
        target.dispatchEvent(event);
        return event.defaultPrevented;
      });
      field.remove();
      return results;
    });
    expect(prevented).toEqual([true, true]);
  });

  it("a reload of /present keeps the route and its file parameter", async () => {
    await app.open("/present?file=%2Fdecks%2Ftalk.html");
    await app.page.reload();
    await app.page.waitForFunction(() => "__KESTROVA_STORE__" in window);
    expect(new URL(app.page.url()).pathname).toBe("/present");
    expect(new URL(app.page.url()).searchParams.get("file")).toBe("/decks/talk.html");
    await app.open("/");
  });
});

describe("the bridge to the backend", () => {
  it("answers with the real dispatcher: an unknown command is rejected by name", async () => {
    expect(await app.invoke("nope")).toEqual({ ok: false, value: "Command nope not found" });
    expect(await app.invoke("Get_Presentation_State")).toEqual({ ok: false, value: "Command Get_Presentation_State not found" });
  });

  it("answers the shell's plugin commands, recording what reaches the shell", async () => {
    await app.harness.clearRecords();
    expect(await app.invoke("plugin:app|version")).toEqual({ ok: true, value: "0.9.3" });
    expect(await app.invoke("plugin:opener|open_url", { url: "http://localhost:9527/audience" })).toEqual({ ok: true, value: null });
    expect(await app.invoke("plugin:process|restart")).toEqual({ ok: true, value: null });
    expect(await app.harness.records()).toEqual([
      { op: "open_url", url: "http://localhost:9527/audience" },
      { op: "restart" },
    ]);
  });

  it("get_presentation_state answers the fresh session", async (context) => {
    if (!(await registered("get_presentation_state"))) context.skip();
    expect(await app.invoke("get_presentation_state")).toEqual({ ok: true, value: { current_slide: 0, slide_count: 0 } });
  });

  it("the store's startPresentation fails with the backend's own text, logs it and changes nothing", async (context) => {
    if (!(await registered("start_presentation"))) context.skip();
    const path = join(app.home, "notes.html");
    await writeFile(path, "<!doctype html><html><body><p>Just a page</p></body></html>");
    const before = await app.storeState();
    const reply = await app.callStore("startPresentation", path);
    expect(reply).toEqual({ ok: false, value: "This HTML file is not a supported slide format." });
    await expect.poll(() => app.console).toContainEqual({
      type: "error",
      text: "Failed to start presentation: This HTML file is not a supported slide format.",
    });
    expect((await app.storeState()).presentation).toEqual(before.presentation);
  });

  it("delivers backend events to the page's listeners until they unlisten", async () => {
    await app.page.evaluate(() => {
      const seen: unknown[] = [];
      (window as unknown as { seen: unknown[] }).seen = seen;
      const bridge = (window as unknown as { __KESTROVA_BRIDGE__: { listen(e: string, h: (e: unknown) => void): () => void } }).__KESTROVA_BRIDGE__;
      const stop = bridge.listen("audience-viewport", (event) => {
        seen.push(event);
        stop();
      });
    });
    await app.harness.emit("audience-viewport", [1920, 1080]);
    await app.harness.emit("audience-viewport", [800, 600]);
    await app.settleEvents();
    expect(await app.page.evaluate(() => (window as unknown as { seen: unknown[] }).seen)).toEqual([
      { event: "audience-viewport", payload: [1920, 1080] },
    ]);
    expect((await app.harness.records()).filter((r) => r.op === "emit")).toContainEqual({
      op: "emit",
      event: "audience-viewport",
      payload: [800, 600],
    });
  });

  it("frames inside the page get no bridge and cannot call the harness", async () => {
    await app.page.evaluate(async () => {
      const frame = document.createElement("iframe");
      frame.src = "/favicon.svg";
      document.body.append(frame);
      await new Promise((loaded) => frame.addEventListener("load", loaded));
    });
    const frame = app.page.frames().find((f) => f !== app.page.mainFrame())!;
    const seen = await frame.evaluate(async () => {
      const w = window as unknown as { __KESTROVA_BRIDGE__?: unknown; __kestrovaHarnessInvoke(c: string, a: object): Promise<unknown> };
      return { bridge: w.__KESTROVA_BRIDGE__ === undefined, call: await w.__kestrovaHarnessInvoke("plugin:app|version", {}) };
    });
    expect(seen).toEqual({ bridge: true, call: { ok: false, value: "bridge calls come only from the interface's own page" } });
  });
});

describe("the harness", () => {
  it("answers scripted dialogs in order and refuses bad control lines", async () => {
    // Asked before any answer is queued: the probe itself shows a dialog.
    const hasOpenFile = await registered("open_file");
    await app.harness.scriptDialog("open_file", ["/decks/a.html", null]);
    await expect(app.harness.scriptDialog("nope" as "open_file", [])).rejects.toThrow("unknown dialog kind nope");
    expect(await app.harness.request({ type: "what" })).toEqual({ ok: false, value: "harness: unknown request type `what`" });
    if (hasOpenFile) {
      await app.harness.clearRecords();
      expect(await app.invoke("open_file")).toEqual({ ok: true, value: "/decks/a.html" });
      expect(await app.invoke("open_file")).toEqual({ ok: true, value: null });
      expect(await app.invoke("open_file")).toEqual({ ok: true, value: null });
      expect((await app.harness.records()).map((r) => r.op)).toEqual(["open_file_dialog", "open_file_dialog", "open_file_dialog"]);
    }
  });
});
