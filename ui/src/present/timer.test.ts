import { describe, expect, it } from "vitest";
import { elapsedSeconds, formatElapsed } from "./timer";

describe("presentation timer", () => {
  it.each([
    [0, "00:00"],
    [9, "00:09"],
    [59, "00:59"],
    [60, "01:00"],
    [61.9, "01:01"],
    [3599, "59:59"],
    [6000, "100:00"],
    [-5, "00:00"],
  ])("%f s reads %s", (s, text) => {
    expect(formatElapsed(s)).toBe(text);
  });

  it("counts whole seconds, rounded down", () => {
    expect(elapsedSeconds(1000, 1999)).toBe(0);
    expect(elapsedSeconds(1000, 2000)).toBe(1);
    expect(elapsedSeconds(1000, 62_999)).toBe(61);
  });
});
