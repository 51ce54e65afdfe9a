import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OnboardingModal } from "./OnboardingModal";

afterEach(cleanup);

function show() {
  const onClose = vi.fn();
  const onNavigate = vi.fn();
  const view = render(<OnboardingModal onClose={onClose} onNavigate={onNavigate} />);
  return { ...view, onClose, onNavigate };
}

const focused = () => document.activeElement?.textContent?.replace("arrow_forward", "").trim() ?? null;
const press = (key: string, options: Partial<KeyboardEventInit> = {}) =>
  fireEvent.keyDown(document.activeElement ?? document.body, { key, ...options });

describe("OnboardingModal", () => {
  it.each<[string, [string, boolean][], string]>([
    ["Tab reaches the first button", [["Tab", false]], "Skip"],
    ["Tab goes on to the second", [["Tab", false], ["Tab", false]], "Install Skill"],
    ["Tab wraps round to the first", [["Tab", false], ["Tab", false], ["Tab", false]], "Skip"],
    ["Shift+Tab wraps round to the last", [["Tab", false], ["Tab", true]], "Install Skill"],
    ["Shift+Tab from the guide itself goes to the last", [["Tab", true]], "Install Skill"],
  ])("keeps the focus on its buttons: %s", (_what, keys, expected) => {
    show();
    expect(document.activeElement?.getAttribute("role")).toBe("dialog");
    for (const [key, shiftKey] of keys) press(key, { shiftKey });
    expect(focused()).toBe(expected);
  });

  it("brings the focus back from the page behind", () => {
    const behind = document.body.appendChild(document.createElement("button"));
    show();
    behind.focus();
    press("Tab");
    expect(focused()).toBe("Skip");
    behind.remove();
  });

  it("lets no key reach the page behind, and no key closes it", () => {
    const page = vi.fn();
    window.addEventListener("keydown", page);
    document.addEventListener("keyup", page);
    try {
      const guide = show();
      for (const [key, options] of [
        ["f", { ctrlKey: true }],
        ["Escape", {}],
        ["Enter", {}],
        [" ", {}],
        ["r", {}],
      ] as const) {
        press(key, options);
        fireEvent.keyUp(document.activeElement!, { key, ...options });
      }
      expect(page).not.toHaveBeenCalled();
      expect(guide.onClose).not.toHaveBeenCalled();

      // Gone: the page has its keys again.
      guide.unmount();
      press("f", { ctrlKey: true });
      expect(page).toHaveBeenCalledTimes(1);
    } finally {
      window.removeEventListener("keydown", page);
      document.removeEventListener("keyup", page);
    }
  });

  it("closes from its buttons", () => {
    const guide = show();
    fireEvent.click(screen.getByText("Skip"));
    expect(guide.onClose).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText("Install Skill"));
    expect([guide.onClose.mock.calls.length, guide.onNavigate.mock.calls]).toEqual([2, [["installer"]]]);
  });

  it("gives the focus back to where it was when it goes", () => {
    const opener = document.body.appendChild(document.createElement("button"));
    opener.focus();
    show().unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });
});
