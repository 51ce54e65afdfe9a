import { afterEach, describe, expect, it } from "vitest";
import { hostBridge, setBridge } from "./bridge";
import { ask, confirm, message, open, save } from "./dialogs";
import { emit, emitTo } from "./events";
import { exit, revealItemInDir } from "./plugins";
import { installFakeBridge, rejectWith } from "./testing/fakeBridge";

afterEach(() => setBridge(hostBridge));

describe("the shell's dialog, opener, process and event operations", () => {
  it("send the plugin's argument keys", async () => {
    const bridge = installFakeBridge();
    for (const command of ["plugin:dialog|ask", "plugin:dialog|confirm"]) bridge.answer(command, () => true);
    bridge.answer("plugin:dialog|message", () => null);
    bridge.answer("plugin:dialog|open", () => null);
    bridge.answer("plugin:dialog|save", () => "/d/slide-1.webm");
    for (const command of ["plugin:opener|reveal_item_in_dir", "plugin:process|exit", "plugin:event|emit", "plugin:event|emit_to"])
      bridge.answer(command, () => null);

    await expect(ask("Delete it?", { title: "Delete", kind: "warning" })).resolves.toBe(true);
    await expect(confirm("Replace it?")).resolves.toBe(true);
    await expect(message("It failed.", { kind: "error" })).resolves.toBeUndefined();
    await expect(open({ title: "Decks", filters: [{ name: "HTML", extensions: ["html"] }], multiple: true })).resolves.toBeNull();
    await expect(save({ defaultPath: "slide-1.webm" })).resolves.toBe("/d/slide-1.webm");
    await revealItemInDir("/d/talk.html");
    await exit(3);
    await exit();
    await emit("deck-saved", { n: 1 });
    await emit("ping");
    await emitTo("main", "deck-saved", 2);

    expect(bridge.calls).toEqual([
      { command: "plugin:dialog|ask", args: { message: "Delete it?", title: "Delete", kind: "warning" } },
      { command: "plugin:dialog|confirm", args: { message: "Replace it?" } },
      { command: "plugin:dialog|message", args: { message: "It failed.", kind: "error" } },
      {
        command: "plugin:dialog|open",
        args: { options: { title: "Decks", filters: [{ name: "HTML", extensions: ["html"] }], multiple: true } },
      },
      { command: "plugin:dialog|save", args: { options: { defaultPath: "slide-1.webm" } } },
      { command: "plugin:opener|reveal_item_in_dir", args: { path: "/d/talk.html" } },
      { command: "plugin:process|exit", args: { code: 3 } },
      { command: "plugin:process|exit", args: { code: 0 } },
      { command: "plugin:event|emit", args: { event: "deck-saved", payload: { n: 1 } } },
      { command: "plugin:event|emit", args: { event: "ping", payload: null } },
      { command: "plugin:event|emit_to", args: { target: "main", event: "deck-saved", payload: 2 } },
    ]);
  });

  it("pass the shell's answers and error texts through", async () => {
    const bridge = installFakeBridge();
    bridge.answer("plugin:dialog|ask", () => false);
    bridge.answer("plugin:dialog|open", () => ["/a.html", "/b.html"]);
    bridge.answer("plugin:dialog|message", rejectWith("invalid args `kind` for command `plugin:dialog|message`: unknown variant `fatal`"));
    bridge.answer("plugin:opener|reveal_item_in_dir", rejectWith("Failed to reveal in file manager: no handler"));
    await expect(ask("Sure?")).resolves.toBe(false);
    await expect(open({ multiple: true })).resolves.toEqual(["/a.html", "/b.html"]);
    await expect(message("x")).rejects.toMatch(/^invalid args `kind`/);
    await expect(revealItemInDir("/a.html")).rejects.toBe("Failed to reveal in file manager: no handler");
  });
});
