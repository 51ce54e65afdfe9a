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
    const { container, rerender } = render(<PresentationTimer running={false} />);
    expect(container.textContent).toBe("00:00");
    rerender(<PresentationTimer running />);
    act(() => vi.advanceTimersByTime(61_000));
    expect(container.textContent).toBe("01:01");
    rerender(<PresentationTimer running={false} />);
    act(() => vi.advanceTimersByTime(10_000));
    expect(container.textContent).toBe("01:01");
    rerender(<PresentationTimer running />);
    expect(container.textContent).toBe("00:00");
    act(() => vi.advanceTimersByTime(6_000_000));
    expect(container.textContent).toBe("100:00");
  });
});
