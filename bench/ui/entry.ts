// What the presenter-view benchmark loads into the browser page.
export { DrawingController } from "../../ui/src/present/drawingController.ts";
export { redrawHighlighter, takeSnapshot, beginPenStroke, extendPenStroke } from "../../ui/src/present/ink.ts";
