// The presenter's tool commands, shared by the control bar's buttons and the keyboard map.

import type { Tool } from "./constants";
import { clearMessage, spotlightHiddenMessage, zoomHiddenMessage } from "./messages";

/** The way to the audience pages (`ToolTraces`): messages, and taking back what a tool shows. */
export interface ToolAudience {
  draw(msg: string): void;
  withdraw(tool: Tool): void;
}

export interface ToolState {
  laserPointerEnabled: boolean;
  currentTool: Tool;
}

/** The store's tool fields and actions, read afresh at every call. */
export interface ToolStore {
  get(): ToolState;
  toggleLaserPointer(): void;
  setCurrentTool(tool: Tool): void;
  triggerClearCanvas(): void;
}

export interface ToolActions {
  selectTool(tool: Tool): void;
  toggleLaser(): void;
  toggleZoom(): void;
  clearDrawings(): void;
  deactivateTools(): void;
}

export function createToolActions(
  store: ToolStore,
  audience: ToolAudience,
  colorPicker: { isOpen(): boolean; close(): void },
): ToolActions {
  const overlayOn = () => {
    if (!store.get().laserPointerEnabled) store.toggleLaserPointer();
  };
  const isActive = (tool: Tool) => {
    const s = store.get();
    return s.laserPointerEnabled && s.currentTool === tool;
  };
  const activeTool = (): Tool | null => {
    const s = store.get();
    return s.laserPointerEnabled ? s.currentTool : null;
  };
  // A tool that the change leaves (for another tool, or with the overlay going off) takes its
  // trace off the audience pages: the presenter's own stage no longer shows it either.
  const change = (apply: () => void) => {
    const before = activeTool();
    apply();
    if (before !== null && before !== activeTool()) audience.withdraw(before);
  };
  return {
    selectTool(tool) {
      change(() => {
        overlayOn();
        store.setCurrentTool(tool);
      });
    },
    toggleLaser() {
      change(() => {
        if (isActive("laser")) {
          store.toggleLaserPointer();
          return;
        }
        overlayOn();
        store.setCurrentTool("laser");
      });
    },
    toggleZoom() {
      change(() => {
        if (isActive("zoom")) {
          audience.draw(zoomHiddenMessage());
          store.toggleLaserPointer();
          return;
        }
        overlayOn();
        store.setCurrentTool("zoom");
      });
    },
    clearDrawings() {
      store.triggerClearCanvas();
      audience.draw(clearMessage());
    },
    deactivateTools() {
      if (colorPicker.isOpen()) {
        colorPicker.close();
        return;
      }
      change(() => {
        const { currentTool, laserPointerEnabled } = store.get();
        if (currentTool === "zoom") audience.draw(zoomHiddenMessage());
        if (currentTool === "spotlight") audience.draw(spotlightHiddenMessage());
        if (laserPointerEnabled) store.toggleLaserPointer();
      });
    },
  };
}
