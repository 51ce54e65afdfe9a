import { describe, expect, it, vi } from "vitest";
import { isMacPlatform } from "./platform";

describe("the platform", () => {
  it.each([
    ["MacIntel", true],
    ["Macintosh", true],
    ["Linux x86_64", false],
    ["Win32", false],
    ["iPhone", false],
    ["", false],
  ])("%j is a Mac: %s", (platform, expected) => {
    expect(isMacPlatform(platform)).toBe(expected);
  });

  it.each([
    ["MacIntel", true],
    ["Linux x86_64", false],
  ])("IS_MAC follows the web view's reported platform %j", async (platform, expected) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    vi.resetModules();
    const { IS_MAC } = await import("./platform");
    expect(IS_MAC).toBe(expected);
  });
});
