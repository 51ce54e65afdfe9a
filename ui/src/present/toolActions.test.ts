import { beforeEach, describe, expect, it } from "vitest";
import type { Tool } from "./constants";
import { createToolActions, type ToolActions, type ToolState } from "./toolActions";
import { ToolTraces } from "./toolTraces";

let state: ToolState & { clearCanvasFlag: number };
// Draw messages as sent, and cursor messages written as "cursor x y visible".
let sent: string[];
let popoverOpen: boolean;
let traces: ToolTraces;
let actions: ToolActions;

beforeEach(() => {
  state = { laserPointerEnabled: false, currentTool: "laser", clearCanvasFlag: 0 };
  sent = [];
  popoverOpen = false;
  traces = new ToolTraces({ draw: (m) => sent.push(m), cursor: (x, y, v) => sent.push(`cursor ${x} ${y} ${v}`) });
  actions = createToolActions(
    {
      get: () => state,
      toggleLaserPointer: () => { state.laserPointerEnabled = !state.laserPointerEnabled; },
      setCurrentTool: (t: Tool) => { state.currentTool = t; },
      triggerClearCanvas: () => { state.clearCanvasFlag++; },
    },
    traces,
    { isOpen: () => popoverOpen, close: () => { popoverOpen = false; } },
  );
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

describe("leaving a tool takes its trace off the audience", () => {
  const CURSOR_HIDDEN = "cursor 0 0 false";
  const SPOTLIGHT_HIDDEN = '{"type":"spotlight","visible":false}';
  const ZOOM_HIDDEN = '{"type":"zoom","visible":false}';
  // What each tool has put on the audience, as the stage sends it.
  const show: Partial<Record<Tool, () => void>> = {
    laser: () => traces.cursor(0.5, 0.5, true),
    spotlight: () => traces.draw('{"type":"spotlight","x":0.5,"y":0.5,"radius":0.12,"visible":true}'),
    zoom: () => traces.draw('{"type":"zoom","x":0.5,"y":0.5,"scale":2.5,"visible":true}'),
  };
  const press: Record<string, () => void> = {
    Escape: () => actions.deactivateTools(),
    l: () => actions.toggleLaser(),
    p: () => actions.selectTool("pen"),
    s: () => actions.selectTool("spotlight"),
    z: () => actions.toggleZoom(),
  };

  it.each([
    ["laser", "Escape", [CURSOR_HIDDEN]],
    ["laser", "l", [CURSOR_HIDDEN]],
    ["laser", "p", [CURSOR_HIDDEN]],
    ["laser", "s", [CURSOR_HIDDEN]],
    ["spotlight", "p", [SPOTLIGHT_HIDDEN]],
    ["spotlight", "l", [SPOTLIGHT_HIDDEN]],
    ["spotlight", "z", [SPOTLIGHT_HIDDEN]],
    ["spotlight", "Escape", [SPOTLIGHT_HIDDEN]],
    ["zoom", "p", [ZOOM_HIDDEN]],
    ["zoom", "s", [ZOOM_HIDDEN]],
    ["zoom", "l", [ZOOM_HIDDEN]],
    ["zoom", "z", [ZOOM_HIDDEN]],
    ["zoom", "Escape", [ZOOM_HIDDEN]],
  ] as const)("%s shown, then %s: sent once", (tool, key, expected) => {
    state = { ...state, laserPointerEnabled: true, currentTool: tool };
    show[tool]!();
    sent = [];
    press[key]();
    expect(sent).toEqual(expected);
  });

  it.each([
    ["the same tool again", "spotlight", () => actions.selectTool("spotlight")],
    ["the laser key while the laser is off", "laser", () => { state.laserPointerEnabled = false; actions.toggleLaser(); }],
  ] as const)("%s leaves nothing", (_name, tool, act) => {
    state = { ...state, laserPointerEnabled: true, currentTool: tool };
    show[tool]!();
    sent = [];
    act();
    expect(sent).toEqual([]);
  });

  it("a tool that shows nothing on the audience any more sends nothing when left", () => {
    state = { ...state, laserPointerEnabled: true, currentTool: "laser" };
    traces.cursor(0.5, 0.5, true);
    traces.cursor(0, 0, false); // the pointer left the stage
    sent = [];
    actions.selectTool("pen");
    actions.selectTool("spotlight");
    actions.selectTool("zoom");
    actions.selectTool("eraser");
    expect(sent).toEqual([]);
  });
});

