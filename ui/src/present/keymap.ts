// The presenter view's keyboard map. Keys are compared exactly as the event names them, so the
// letters act only in lower case; modifier keys are not looked at.

import type { Tool } from "./constants";
import type { ToolActions } from "./toolActions";

export interface KeyEventLike {
  key: string;
  target: unknown;
  preventDefault(): void;
}

export interface PresenterKeyActions extends ToolActions {
  nextSlide(): void;
  prevSlide(): void;
  firstSlide(): void;
  lastSlide(): void;
  setSpotlightSize(size: number): void;
  triggerToggleRecording(): void;
  currentTool(): Tool;
}

/** Text fields and editable content (the notes editor) keep their keys. */
export function isTypingTarget(target: unknown): boolean {
  if (typeof target !== "object" || target === null) return false;
  const t = target as { tagName?: unknown; isContentEditable?: unknown };
  return t.tagName === "INPUT" || t.tagName === "TEXTAREA" || t.isContentEditable === true;
}

const TOOL_KEYS = new Map<string, Tool>([
  ["p", "pen"],
  ["h", "highlighter"],
  ["s", "spotlight"],
  ["e", "eraser"],
]);
const SIZE_KEYS = new Map<string, number>([
  ["1", 0],
  ["2", 1],
  ["3", 2],
]);

export function handlePresenterKey(e: KeyEventLike, a: PresenterKeyActions): void {
  if (isTypingTarget(e.target)) return;
  const key = e.key;
  switch (key) {
    case "ArrowRight":
    case " ":
      e.preventDefault();
      a.nextSlide();
      return;
    case "ArrowLeft":
      e.preventDefault();
      a.prevSlide();
      return;
    case "Home":
      e.preventDefault();
      a.firstSlide();
      return;
    case "End":
      e.preventDefault();
      a.lastSlide();
      return;
    case "Escape":
      a.deactivateTools();
      return;
    case "l":
      a.toggleLaser();
      return;
    case "z":
      a.toggleZoom();
      return;
    case "c":
      a.clearDrawings();
      return;
    case "r":
      e.preventDefault();
      a.triggerToggleRecording();
      return;
  }
  const size = SIZE_KEYS.get(key);
  if (size !== undefined) {
    if (a.currentTool() === "spotlight") a.setSpotlightSize(size);
    return;
  }
  const tool = TOOL_KEYS.get(key);
  if (tool !== undefined) a.selectTool(tool);
}
