// The presenter's tool commands, shared by the control bar's buttons and the keyboard map.

import type { Tool } from "./constants";
import { clearMessage, spotlightHiddenMessage, zoomHiddenMessage } from "./messages";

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
  sendDraw: (msg: string) => void,
  colorPicker: { isOpen(): boolean; close(): void },
): ToolActions {
  const overlayOn = () => {
    if (!store.get().laserPointerEnabled) store.toggleLaserPointer();
  };
  const isActive = (tool: Tool) => {
    const s = store.get();
    return s.laserPointerEnabled && s.currentTool === tool;
  };
  return {
    selectTool(tool) {
      overlayOn();
      store.setCurrentTool(tool);
    },
    toggleLaser() {
      if (isActive("laser")) {
        store.toggleLaserPointer();
        return;
      }
      overlayOn();
      store.setCurrentTool("laser");
    },
    toggleZoom() {
      if (isActive("zoom")) {
        sendDraw(zoomHiddenMessage());
        store.toggleLaserPointer();
        return;
      }
      overlayOn();
      store.setCurrentTool("zoom");
    },
    clearDrawings() {
      store.triggerClearCanvas();
      sendDraw(clearMessage());
    },
    deactivateTools() {
      if (colorPicker.isOpen()) {
        colorPicker.close();
        return;
      }
      const { currentTool, laserPointerEnabled } = store.get();
      if (currentTool === "zoom") sendDraw(zoomHiddenMessage());
      if (currentTool === "spotlight") sendDraw(spotlightHiddenMessage());
      if (laserPointerEnabled) store.toggleLaserPointer();
    },
  };
}
