import { createMemoryHistory } from "@tanstack/react-router";
import { describe, expect, it } from "vitest";
import { blockContextMenu } from "./boot";
import { createAppRouter, presentRoute } from "./routes";

describe("routes", () => {
  it.each([
    ["/present?file=%2FUsers%2Fme%2Ftalk.html", "/Users/me/talk.html"],
    ["/present?file=C%3A%5Cdecks%5Ctalk.html", "C:\\decks\\talk.html"],
    ["/present?file=123", "123"],
    ["/present?file=true", "true"],
    ["/present?file=", ""],
    ["/present", ""],
  ])("%s gives the file %j", async (url, file) => {
    const router = createAppRouter(createMemoryHistory({ initialEntries: [url] }));
    await router.load();
    const match = router.state.matches.at(-1);
    expect(match?.routeId).toBe(presentRoute.id);
    expect(match?.search).toEqual({ file });
  });

  it("writes the file back as plain text", async () => {
    const router = createAppRouter(createMemoryHistory({ initialEntries: ["/"] }));
    await router.load();
    await router.navigate({ to: "/present", search: { file: "/d/a b&c.html" } });
    expect(router.state.location.href).toBe("/present?file=%2Fd%2Fa+b%26c.html");
    expect(router.state.location.search).toEqual({ file: "/d/a b&c.html" });
  });
});

describe("boot", () => {
  it("blocks the context menu everywhere, text fields included", () => {
    blockContextMenu(document);
    document.body.innerHTML = "<input id='field'><p id='text'>x</p>";
    for (const id of ["field", "text"]) {
      const event = new MouseEvent("contextmenu", { bubbles: true, cancelable: true });
      document.getElementById(id)!.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
    }
  });
});
