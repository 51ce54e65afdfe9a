import { beforeEach, describe, expect, it } from "vitest";
import type { Tool } from "./constants";
import { createToolActions, type ToolState } from "./toolActions";

let state: ToolState & { clearCanvasFlag: number };
let sent: string[];
let popoverOpen: boolean;

const actions = createToolActions(
  {
    get: () => state,
    toggleLaserPointer: () => { state.laserPointerEnabled = !state.laserPointerEnabled; },
    setCurrentTool: (t: Tool) => { state.currentTool = t; },
    triggerClearCanvas: () => { state.clearCanvasFlag++; },
  },
  (m) => sent.push(m),
  { isOpen: () => popoverOpen, close: () => { popoverOpen = false; } },
);

beforeEach(() => {
  state = { laserPointerEnabled: false, currentTool: "laser", clearCanvasFlag: 0 };
  sent = [];
  popoverOpen = false;
});

const view = () => [state.laserPointerEnabled, state.currentTool];

describe("tool actions", () => {
  it("toggleLaser turns the overlay on with the laser, and off again", () => {
    state.currentTool = "pen";
    actions.toggleLaser();
    expect(view()).toEqual([true, "laser"]);
    actions.toggleLaser();
    expect(view()).toEqual([false, "laser"]);
  });

  it("toggleLaser with another tool active switches to the laser and keeps the overlay", () => {
    state = { ...state, laserPointerEnabled: true, currentTool: "pen" };
    actions.toggleLaser();
    expect(view()).toEqual([true, "laser"]);
  });

  it("selectTool turns the overlay on and keeps it on", () => {
    actions.selectTool("pen");
    expect(view()).toEqual([true, "pen"]);
    actions.selectTool("pen");
    expect(view()).toEqual([true, "pen"]);
  });

  it("the zoom toggle withdraws the zoom when it turns the overlay off", () => {
    actions.toggleZoom();
    expect(view()).toEqual([true, "zoom"]);
    expect(sent).toEqual([]);
    actions.toggleZoom();
    expect(view()).toEqual([false, "zoom"]);
    expect(sent).toEqual(['{"type":"zoom","visible":false}']);
  });

  it("clearDrawings clears locally and on the audience", () => {
    actions.clearDrawings();
    expect(state.clearCanvasFlag).toBe(1);
    expect(sent).toEqual(['{"type":"draw","action":"clear"}']);
  });

  it("Escape first only closes the colour popover, then withdraws and turns the overlay off", () => {
    state = { ...state, laserPointerEnabled: true, currentTool: "spotlight" };
    popoverOpen = true;
    actions.deactivateTools();
    expect(popoverOpen).toBe(false);
    expect(view()).toEqual([true, "spotlight"]);
    expect(sent).toEqual([]);
    actions.deactivateTools();
    expect(view()).toEqual([false, "spotlight"]);
    expect(sent).toEqual(['{"type":"spotlight","visible":false}']);
  });

  it.each([
    ["zoom", ['{"type":"zoom","visible":false}']],
    ["pen", []],
  ] as const)("Escape with the %s withdraws what it showed even with the overlay off", (tool, expected) => {
    state.currentTool = tool;
    actions.deactivateTools();
    expect(sent).toEqual(expected);
    expect(state.laserPointerEnabled).toBe(false);
  });
});
