import { describe, expect, it } from "vitest";
import { createSendThrottle } from "./throttle";

describe("send throttle", () => {
  it("lets one message through per 33 ms and records only what it let through", () => {
    const t = createSendThrottle();
    const times = [1000, 1010, 1032, 1033, 1065, 1066, 1100];
    expect(times.map((now) => t.allow(now))).toEqual([true, false, false, true, false, true, true]);
    expect(t.lastSentAt).toBe(1100);
  });

  it("starts from time 0, so a clock within 33 ms of the epoch is held back", () => {
    const t = createSendThrottle();
    expect(t.allow(32)).toBe(false);
    expect(t.allow(33)).toBe(true);
  });

  it("lets a message through when the clock was set back, and throttles from there", () => {
    const t = createSendThrottle();
    expect(t.allow(5_000_000)).toBe(true);
    expect(t.allow(1_000_000)).toBe(true);
    expect(t.allow(1_000_010)).toBe(false);
    expect(t.allow(1_000_033)).toBe(true);
  });

  it("bounds a drag of one event every 4 ms to about 30 messages a second", () => {
    const t = createSendThrottle();
    let sent = 0;
    for (let now = 1_000_000; now < 1_000_000 + 10_000; now += 4) if (t.allow(now)) sent++;
    // 36 ms is the first multiple of 4 that reaches 33: 10 s / 36 ms.
    expect(sent).toBe(278);
    expect(sent / 10).toBeLessThanOrEqual(30);
  });
});

describe("send throttle's wait", () => {
  it("tells how long until the next message may go, and a recorded send counts as one", () => {
    const t = createSendThrottle();
    expect(t.wait(1000)).toBe(0);
    t.allow(1000);
    expect([1000, 1010, 1032, 1033, 2000].map((now) => t.wait(now))).toEqual([33, 23, 1, 0, 0]);
    t.record(1040);
    expect(t.lastSentAt).toBe(1040);
    expect(t.allow(1050)).toBe(false);
    expect(t.wait(1050)).toBe(23);
    expect(t.wait(500)).toBe(0); // clock set back
  });
});
