import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "../store/appStore";
import { Button } from "./Button";
import { DottedBackground, glowMask } from "./DottedBackground";
import { HotkeyIcon } from "./HotkeyIcon";
import { Input } from "./Input";
import { mergeClassNames } from "./mergeClassNames";
import { TipsPopover } from "./TipsPopover";

afterEach(cleanup);

describe("mergeClassNames", () => {
  it.each([
    ["a later background wins", ["bg-black", "bg-(--bg-card)"], "bg-(--bg-card)"],
    ["texts, lists and flag objects", ["a", ["b", ["c"]], { d: true, e: false }], "a b c d"],
    ["empty and false values are skipped", ["", false, null, undefined, "x", 0], "x"],
    ["a later padding wins over the axis", ["px-2 py-1", "p-3"], "p-3"],
    ["different properties stay", ["h-8 text-sm", "text-destructive"], "h-8 text-sm text-destructive"],
    ["a later size wins over height", ["h-8", "size-7"], "size-7"],
  ])("%s", (_name, parts, expected) => {
    expect(mergeClassNames(...parts)).toBe(expected);
  });
});

describe("Button", () => {
  it("is a native button with data-slot, default variant and size, and the caller's classes last", () => {
    render(
      <Button className="h-10 extra" onClick={() => {}}>
        Go
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Go" });
    expect(button.tagName).toBe("BUTTON");
    expect(button.dataset.slot).toBe("button");
    const classes = button.className.split(" ");
    expect(classes).toEqual(expect.arrayContaining(["bg-primary", "text-primary-foreground", "h-10", "extra"]));
    expect(classes).not.toContain("h-8");
  });

  it.each([
    ["outline", "default", ["border-input", "bg-input/30", "h-8"]],
    ["secondary", "xs", ["bg-secondary", "h-6", "text-xs"]],
    ["ghost", "sm", ["hover:bg-muted/50", "h-7", "text-[0.8rem]"]],
    ["destructive", "lg", ["bg-destructive/20", "text-destructive", "h-9"]],
    ["link", "icon", ["text-primary", "size-8"]],
    ["default", "icon-xs", ["bg-primary", "size-6"]],
    ["default", "icon-sm", ["size-7"]],
    ["default", "icon-lg", ["size-9"]],
  ] as const)("variant %s, size %s", (variant, size, expected) => {
    render(<Button variant={variant} size={size} />);
    expect(screen.getByRole("button").className.split(" ")).toEqual(expect.arrayContaining([...expected]));
  });

  it("passes native properties through", () => {
    const onClick = vi.fn();
    render(<Button disabled type="submit" aria-label="Save" onClick={onClick} />);
    const button = screen.getByRole("button", { name: "Save" });
    expect(button).toHaveProperty("disabled", true);
    expect(button.getAttribute("type")).toBe("submit");
    fireEvent.click(button);
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("Input", () => {
  it("is a native input with data-slot and merged classes", () => {
    const ref = createRef<HTMLInputElement>();
    render(<Input ref={ref} type="url" placeholder="Paste a link" className="h-10" />);
    const input = screen.getByPlaceholderText("Paste a link");
    expect(input).toBe(ref.current);
    expect(input.getAttribute("type")).toBe("url");
    expect(input.dataset.slot).toBe("input");
    expect(input.className.split(" ")).toEqual(expect.arrayContaining(["w-full", "md:text-sm", "h-10"]));
    expect(input.className.split(" ")).not.toContain("h-8");
  });
});

describe("TipsPopover", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const tips = [
    { keys: "→", label: "Next slide" },
    { keys: "Esc", label: "Leave" },
  ];

  function open() {
    render(
      <div>
        <TipsPopover tips={tips} />
        <p>outside</p>
      </div>,
    );
    const button = screen.getByTitle("Tips & Shortcuts");
    fireEvent.click(button);
    act(() => void vi.runAllTimers());
    return button;
  }

  it("opens on click with a header and the rows in order, and shuts on a second click", () => {
    const button = open();
    const panel = screen.getByRole("dialog");
    expect(panel.querySelector(".section-label")?.textContent).toBe("Tips & Shortcuts");
    expect([...panel.querySelectorAll("li")].map((row) => row.textContent)).toEqual(["Next slide→", "LeaveEsc"]);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    fireEvent.click(button);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("stays open for a click inside, closes for a click outside", () => {
    open();
    fireEvent.click(screen.getByText("Next slide"));
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.click(screen.getByText("outside"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("closes on Escape and ignores other keys", () => {
    open();
    fireEvent.keyDown(window, { key: "Enter" });
    expect(screen.queryByRole("dialog")).not.toBeNull();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("listens for outside clicks only after the 0 ms timer, so the opening click cannot close it", () => {
    render(<TipsPopover tips={tips} />);
    fireEvent.click(screen.getByTitle("Tips & Shortcuts"));
    fireEvent.click(document.body);
    expect(screen.queryByRole("dialog")).not.toBeNull();
    act(() => void vi.runAllTimers());
    fireEvent.click(document.body);
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("DottedBackground", () => {
  it("builds the glow mask text", () => {
    expect(glowMask(100, 12.5, 40)).toBe(
      "radial-gradient(100px at 12.5px 40px, black 0%, rgba(0,0,0,0.8) 25%, rgba(0,0,0,0.4) 55%, transparent 100%)",
    );
  });

  function setup(props: { glowSize?: number } = {}) {
    const ref = createRef<HTMLDivElement>();
    function Host({ glowSize }: { glowSize?: number }) {
      return (
        <div ref={ref} data-testid="container">
          <DottedBackground containerRef={ref} glowSize={glowSize} />
        </div>
      );
    }
    const view = render(<Host {...props} />);
    view.rerender(<Host {...props} />); // the ref is set after the first render
    const container = screen.getByTestId("container");
    container.getBoundingClientRect = () => ({ left: 100, top: 50 }) as DOMRect;
    container.scrollTop = 30;
    const [, glow] = container.querySelectorAll("svg");
    return { container, glow: glow as SVGSVGElement, view, Host };
  }

  it("draws two dot grids with instance-unique pattern ids and default colours", () => {
    const { container } = setup();
    const patterns = [...container.querySelectorAll("pattern")];
    expect(patterns.map((p) => p.id)).toEqual([
      expect.stringMatching(/^dots-base-[A-Za-z0-9_-]+$/),
      expect.stringMatching(/^dots-glow-[A-Za-z0-9_-]+$/),
    ]);
    expect(patterns.map((p) => p.getAttribute("width"))).toEqual(["13", "13"]);
    const circles = [...container.querySelectorAll("circle")];
    expect(circles.map((c) => [c.getAttribute("cx"), c.getAttribute("r"), c.getAttribute("fill")])).toEqual([
      ["0.8", "0.8", "var(--bg-border)"],
      ["0.8", "0.8", "var(--text-muted)"],
    ]);
    const rects = [...container.querySelectorAll("rect")].map((r) => r.getAttribute("fill"));
    expect(rects).toEqual(patterns.map((p) => `url(#${p.id})`));
  });

  it("follows the pointer with its mask, scroll included, and fades on leave", () => {
    const { container, glow } = setup({ glowSize: 80 });
    expect(glow.style.opacity).toBe("0");
    fireEvent.mouseMove(container, { clientX: 130, clientY: 70 });
    expect(glow.style.maskImage).toMatch(/^radial-gradient\(80px at 30px 50px, black 0%/);
    expect(glow.style.opacity).toBe("1");
    fireEvent.mouseLeave(container);
    expect(glow.style.opacity).toBe("0");
  });

  it("re-adds its listeners for a new glowSize and removes them when it goes away", () => {
    const { container, glow, view, Host } = setup({ glowSize: 80 });
    view.rerender(<Host glowSize={40} />);
    fireEvent.mouseMove(container, { clientX: 130, clientY: 70 });
    expect(glow.style.maskImage).toMatch(/^radial-gradient\(40px at/);
    const removed = vi.spyOn(container, "removeEventListener");
    view.unmount();
    expect(removed.mock.calls.map(([type]) => type).sort()).toEqual(["mouseleave", "mousemove"]);
  });
});

describe("HotkeyIcon", () => {
  beforeEach(() => useAppStore.setState({ showHotkeys: false }));

  it.each([
    [false, "p", "material-icons", "edit"],
    [true, "p", "key cap", "p"],
    [true, undefined, "material-icons", "edit"],
  ])("showHotkeys %s with hotkey %s shows the %s", (show, hotkey, kind, text) => {
    useAppStore.setState({ showHotkeys: show });
    const { container } = render(<HotkeyIcon icon="edit" hotkey={hotkey} />);
    const span = container.firstElementChild as HTMLElement;
    expect(span.textContent).toBe(text);
    expect(span.classList.contains("material-icons")).toBe(kind === "material-icons");
  });

  it("redraws when the flag changes", () => {
    const { container } = render(<HotkeyIcon icon="edit" hotkey="p" />);
    act(() => useAppStore.getState().setShowHotkeys(true));
    expect(container.textContent).toBe("p");
  });
});
