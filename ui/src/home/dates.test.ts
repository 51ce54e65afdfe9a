import { afterEach, describe, expect, it, vi } from "vitest";
import { formatShortDate } from "./dates";

const zone = process.env.TZ;
afterEach(() => {
  if (zone === undefined) delete process.env.TZ;
  else process.env.TZ = zone;
});

describe("formatShortDate", () => {
  it.each([
    ["2026-03-07T12:00:00Z", "Mar 7"],
    ["2026-12-25T12:00:00Z", "Dec 25"],
    ["", ""],
    ["not a date", ""],
  ])("%j shows %j", (text, shown) => {
    expect(formatShortDate(text)).toBe(shown);
  });

  it.each([
    ["UTC", "Mar 7"],
    ["America/New_York", "Mar 7"],
    ["Asia/Tokyo", "Mar 8"],
  ])("reads the time in the local zone (%s)", async (tz, shown) => {
    process.env.TZ = tz;
    // The formatter is built when the module loads, so load it afresh under the zone.
    vi.resetModules();
    const fresh = await import("./dates");
    expect(fresh.formatShortDate("2026-03-07T23:30:00Z")).toBe(shown);
  });
});
