import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CopySnippet } from "./CopySnippet";

let writeText: ReturnType<typeof vi.fn>;

beforeEach(() => {
  vi.useFakeTimers();
  writeText = vi.fn(async () => {});
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  Reflect.deleteProperty(navigator, "clipboard");
});

const TEXT = "claude plugin marketplace update kestrova\nclaude plugin update kestrova@kestrova";
const box = () => document.querySelector<HTMLElement>("[data-slot=copy-snippet]")!;
const button = () => screen.getByTitle("Copy to clipboard");
const copiedShown = () => screen.queryByText("Copied!") !== null;
const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe("CopySnippet", () => {
  it("shows its text with its line breaks, italic for a sentence to say", () => {
    render(<CopySnippet text={TEXT} />);
    expect(box().querySelector("pre")!.textContent).toBe(TEXT);
    expect(box().querySelector("pre")!.className).toContain("text-(--brand)");
    cleanup();
    render(<CopySnippet text="Install it for me" italic />);
    expect(box().querySelector("pre")!.className).toContain("italic");
  });

  it("copies the exact text on a click of the box and shows Copied! for 1500 ms", async () => {
    render(<CopySnippet text={TEXT} />);
    fireEvent.click(box().querySelector("pre")!);
    await advance(0);
    expect(writeText.mock.calls).toEqual([[TEXT]]);
    expect(copiedShown()).toBe(true);
    expect(button().textContent).toBe("check");
    await advance(1499);
    expect(copiedShown()).toBe(true);
    await advance(1);
    expect(copiedShown()).toBe(false);
    expect(button().textContent).toBe("content_copy");
  });

  it("copies once through its button", async () => {
    render(<CopySnippet text={TEXT} />);
    fireEvent.click(button());
    await advance(0);
    expect(writeText).toHaveBeenCalledOnce();
  });

  it("ends Copied! 1500 ms after the first of two quick copies", async () => {
    render(<CopySnippet text={TEXT} />);
    fireEvent.click(box());
    await advance(1000);
    fireEvent.click(box());
    await advance(500);
    expect(writeText).toHaveBeenCalledTimes(2);
    expect(copiedShown()).toBe(false);
  });

  it.each([
    ["a refused write", () => writeText.mockRejectedValue(new Error("denied"))],
    ["no clipboard at all (an insecure page)", () => Reflect.deleteProperty(navigator, "clipboard")],
  ])("shows nothing after %s", async (_, breakClipboard) => {
    breakClipboard();
    render(<CopySnippet text={TEXT} />);
    fireEvent.click(box());
    await advance(0);
    expect(copiedShown()).toBe(false);
  });
});
