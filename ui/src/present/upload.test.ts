import { afterEach, describe, expect, it, vi } from "vitest";
import { postSlotImage, type UploadOutcome } from "./upload";

afterEach(() => vi.unstubAllGlobals());

describe("postSlotImage", () => {
  it.each<[string, Response, UploadOutcome]>([
    ["a stored image", new Response('{"path":"/slides/assets/hero.png"}', { status: 200 }), { stored: true }],
    [
      "a folder the server cannot write",
      new Response("Failed to create assets dir: Read-only file system", { status: 500 }),
      { stored: false, reason: "Failed to create assets dir: Read-only file system" },
    ],
    ["a refusal without a text", new Response("", { status: 413 }), { stored: false, reason: "status 413" }],
  ])("answers what became of %s", async (_what, response, outcome) => {
    const fetch = vi.fn(async () => response);
    vi.stubGlobal("fetch", fetch);
    expect(await postSlotImage(9527, "hero", new File(["x"], "p.png", { type: "image/png" }))).toEqual(outcome);
    expect(fetch).toHaveBeenCalledWith("http://localhost:9527/upload-image", expect.objectContaining({ method: "POST" }));
  });
});
