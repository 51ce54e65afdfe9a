import { beforeEach, describe, expect, it } from "vitest";
import type { Tool } from "./constants";
import { handlePresenterKey, isTypingTarget, type PresenterKeyActions } from "./keymap";

let calls: string[];
let tool: Tool;
const actions: PresenterKeyActions = {
  nextSlide: () => calls.push("nextSlide"),
  prevSlide: () => calls.push("prevSlide"),
  firstSlide: () => calls.push("firstSlide"),
  lastSlide: () => calls.push("lastSlide"),
  setSpotlightSize: (n) => calls.push(`setSpotlightSize ${n}`),
  triggerToggleRecording: () => calls.push("triggerToggleRecording"),
  selectTool: (t) => calls.push(`selectTool ${t}`),
  toggleLaser: () => calls.push("toggleLaser"),
  toggleZoom: () => calls.push("toggleZoom"),
  clearDrawings: () => calls.push("clearDrawings"),
  deactivateTools: () => calls.push("deactivateTools"),
  currentTool: () => tool,
};

function press(key: string, target: unknown = { tagName: "DIV", isContentEditable: false }) {
  let prevented = false;
  handlePresenterKey({ key, target, preventDefault: () => { prevented = true; } }, actions);
  return prevented;
}

beforeEach(() => {
  calls = [];
  tool = "laser";
});

describe("presenter key map", () => {
  it.each([
    ["ArrowRight", "nextSlide", true],
    [" ", "nextSlide", true],
    ["ArrowLeft", "prevSlide", true],
    ["Home", "firstSlide", true],
    ["End", "lastSlide", true],
    ["Escape", "deactivateTools", false],
    ["l", "toggleLaser", false],
    ["p", "selectTool pen", false],
    ["h", "selectTool highlighter", false],
    ["s", "selectTool spotlight", false],
    ["e", "selectTool eraser", false],
    ["z", "toggleZoom", false],
    ["c", "clearDrawings", false],
    ["r", "triggerToggleRecording", true],
  ])("%j → %s (default prevented: %s)", (key, action, prevented) => {
    expect(press(key)).toBe(prevented);
    expect(calls).toEqual([action]);
  });

  it.each(["ArrowUp", "ArrowDown", "PageUp", "PageDown", "L", "P", "Enter", "toString", "constructor", "4"])(
    "%j does nothing",
    (key) => {
      expect(press(key)).toBe(false);
      expect(calls).toEqual([]);
    },
  );

  it("sets the spotlight size only while the spotlight is the tool", () => {
    tool = "pen";
    press("1");
    expect(calls).toEqual([]);
    tool = "spotlight";
    expect(["1", "2", "3"].map((k) => press(k))).toEqual([false, false, false]);
    expect(calls).toEqual(["setSpotlightSize 0", "setSpotlightSize 1", "setSpotlightSize 2"]);
  });

  it("leaves keys typed into text fields and editable content alone", () => {
    for (const target of [{ tagName: "INPUT" }, { tagName: "TEXTAREA" }, { tagName: "DIV", isContentEditable: true }]) {
      expect(press(" ", target)).toBe(false);
      press("c", target);
    }
    expect(calls).toEqual([]);
  });

  it("recognises typing targets among real elements", () => {
    expect(isTypingTarget(document.createElement("input"))).toBe(true);
    expect(isTypingTarget(document.createElement("textarea"))).toBe(true);
    expect(isTypingTarget(document.createElement("button"))).toBe(false);
    expect(isTypingTarget(window)).toBe(false);
    expect(isTypingTarget(null)).toBe(false);
  });
});
