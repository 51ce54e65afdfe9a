import { describe, expect, it } from "vitest";
import { afterNextPaint, type FrameScheduler } from "./afterPaint";

// A scheduler whose frames and timeouts run only when the test says so.
function manualScheduler() {
  const frames = new Map<number, () => void>();
  const timeouts = new Map<number, () => void>();
  let next = 1;
  const scheduler: FrameScheduler = {
    requestAnimationFrame: (callback) => (frames.set(next, callback), next++),
    cancelAnimationFrame: (handle) => void frames.delete(handle),
    setTimeout: (callback) => (timeouts.set(next, callback), next++),
    clearTimeout: (handle) => void timeouts.delete(handle),
  };
  const drain = (queue: Map<number, () => void>) => () => {
    const due = [...queue.values()];
    queue.clear();
    for (const callback of due) callback();
  };
  return { scheduler, paintFrame: drain(frames), runTimeouts: drain(timeouts) };
}

describe("afterNextPaint", () => {
  it("runs the work once the frame is painted, not before", () => {
    const { scheduler, paintFrame, runTimeouts } = manualScheduler();
    const runs: string[] = [];
    afterNextPaint(() => runs.push("work"), scheduler);
    runTimeouts();
    expect(runs).toEqual([]);
    paintFrame();
    expect(runs).toEqual([]);
    runTimeouts();
    runTimeouts();
    expect(runs).toEqual(["work"]);
  });

  it.each([
    ["before the frame", false],
    ["after the frame, before the timeout", true],
  ])("cancelled %s, never runs it", (_when, framePainted) => {
    const { scheduler, paintFrame, runTimeouts } = manualScheduler();
    let ran = false;
    const cancel = afterNextPaint(() => (ran = true), scheduler);
    if (framePainted) paintFrame();
    cancel();
    paintFrame();
    runTimeouts();
    expect(ran).toBe(false);
  });
});
