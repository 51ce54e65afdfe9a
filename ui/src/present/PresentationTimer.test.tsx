import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PresentationTimer } from "./PresentationTimer";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T09:30:00Z"));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("PresentationTimer", () => {
  it("counts while running, freezes when stopped and restarts from zero", () => {
    const { container, rerender } = render(<PresentationTimer startedAt={null} />);
    expect(container.textContent).toBe("00:00");
    rerender(<PresentationTimer startedAt={Date.now()} />);
    act(() => vi.advanceTimersByTime(61_000));
    expect(container.textContent).toBe("01:01");
    rerender(<PresentationTimer startedAt={null} />);
    act(() => vi.advanceTimersByTime(10_000));
    expect(container.textContent).toBe("01:01");
    rerender(<PresentationTimer startedAt={Date.now()} />);
    expect(container.textContent).toBe("00:00");
    act(() => vi.advanceTimersByTime(6_000_000));
    expect(container.textContent).toBe("100:00");
  });

  it("counts on from a start it is given, as a page loaded again while presenting is", () => {
    const { container } = render(<PresentationTimer startedAt={Date.now() - 125_400} />);
    expect(container.textContent).toBe("02:05");
    act(() => vi.advanceTimersByTime(1_000));
    expect(container.textContent).toBe("02:06");
  });
});
