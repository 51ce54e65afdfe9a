import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../store/appStore";
import { ThumbnailStrip } from "./ThumbnailStrip";

// A stand-in observer that the test drives by hand.
class FakeObserver {
  static last: FakeObserver | null = null;
  readonly targets: Element[] = [];
  disconnected = false;
  constructor(
    readonly callback: IntersectionObserverCallback,
    readonly options: IntersectionObserverInit,
  ) {
    FakeObserver.last = this;
  }
  observe(el: Element) {
    this.targets.push(el);
  }
  disconnect() {
    this.disconnected = true;
  }
  report(visible: number[], hidden: number[] = []) {
    const entry = (i: number, isIntersecting: boolean) =>
      ({ target: this.targets[i], isIntersecting }) as unknown as IntersectionObserverEntry;
    act(() =>
      this.callback(
        [...visible.map((i) => entry(i, true)), ...hidden.map((i) => entry(i, false))],
        this as unknown as IntersectionObserver,
      ),
    );
  }
}

const scrolled: unknown[] = [];

beforeEach(() => {
  vi.stubGlobal("IntersectionObserver", FakeObserver);
  Element.prototype.scrollIntoView = function (this: Element, arg?: unknown) {
    scrolled.push([this.getAttribute("data-slide-index"), arg]);
  };
  scrolled.length = 0;
  useAppStore.setState({ presentation: { ...useAppStore.getState().presentation, port: 9600 } });
  useAppStore.getState().setAudioAvailable({});
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const frames = (root: HTMLElement) =>
  [...root.querySelectorAll("iframe")].map((f) => Number(f.closest("[data-slide-index]")!.getAttribute("data-slide-index")));

describe("ThumbnailStrip", () => {
  it("shows only the loading text without slides", () => {
    const { container } = render(<ThumbnailStrip slideCount={0} currentSlide={0} onNavigate={() => {}} />);
    expect(container.textContent).toBe("Loading slides...");
    expect(container.querySelectorAll("[data-slide-index]")).toHaveLength(0);
  });

  it("loads the pages of the visible thumbnails and two on each side", () => {
    const { container } = render(<ThumbnailStrip slideCount={30} currentSlide={0} onNavigate={() => {}} />);
    const observer = FakeObserver.last!;
    expect(observer.options.root).toBe(container.querySelector("[data-slot=thumbnail-strip]"));
    expect(observer.options.rootMargin).toBe("100px 0px");
    expect(observer.targets).toHaveLength(30);
    expect(frames(container)).toEqual([]);

    observer.report([10, 11, 12]);
    expect(frames(container)).toEqual([8, 9, 10, 11, 12, 13, 14]);
    const frame = container.querySelector<HTMLIFrameElement>('[data-slide-index="8"] iframe')!;
    expect(frame.getAttribute("src")).toBe("http://localhost:9600/slide/8");
    expect(frame.getAttribute("title")).toBe("Slide 9");
    expect(frame.getAttribute("loading")).toBe("lazy");
    expect(frame.getAttribute("sandbox")).toBe("allow-same-origin");
    expect(container.querySelector('[data-slide-index="7"]')!.textContent).toBe("88");

    observer.report([13], [10, 11]);
    expect(frames(container)).toEqual([10, 11, 12, 13, 14, 15]);
  });

  it("marks the current slide, follows it into view and navigates on a click", () => {
    const onNavigate = vi.fn();
    const { container, rerender } = render(<ThumbnailStrip slideCount={5} currentSlide={1} onNavigate={onNavigate} />);
    expect(container.querySelector('[aria-current="true"]')!.getAttribute("data-slide-index")).toBe("1");
    rerender(<ThumbnailStrip slideCount={5} currentSlide={3} onNavigate={onNavigate} />);
    expect(scrolled.at(-1)).toEqual(["3", { block: "nearest", behavior: "smooth" }]);
    fireEvent.click(container.querySelector('[data-slide-index="4"]')!);
    expect(onNavigate).toHaveBeenCalledWith(4);
    // A new callback from the host is used without rebuilding the thumbnails.
    const later = vi.fn();
    rerender(<ThumbnailStrip slideCount={5} currentSlide={3} onNavigate={later} />);
    fireEvent.click(container.querySelector('[data-slide-index="0"]')!);
    expect(later).toHaveBeenCalledWith(0);
  });

  it("shows the mic badge while the slide has a recording", () => {
    const { container } = render(<ThumbnailStrip slideCount={3} currentSlide={0} onNavigate={() => {}} />);
    const badge = () => container.querySelectorAll("[data-slot=audio-badge]").length;
    expect(badge()).toBe(0);
    act(() => useAppStore.getState().markAudioAvailable(2, true));
    expect(container.querySelector('[data-slide-index="2"] [data-slot=audio-badge]')).not.toBeNull();
    act(() => useAppStore.getState().markAudioAvailable(2, false));
    expect(badge()).toBe(0);
  });

  it("rebuilds the observer over the new thumbnails when the slide count changes", () => {
    const { rerender } = render(<ThumbnailStrip slideCount={3} currentSlide={0} onNavigate={() => {}} />);
    const first = FakeObserver.last!;
    rerender(<ThumbnailStrip slideCount={6} currentSlide={0} onNavigate={() => {}} />);
    expect(first.disconnected).toBe(true);
    expect(FakeObserver.last!.targets).toHaveLength(6);
  });
});
