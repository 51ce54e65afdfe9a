// What the audience pages show of the presenter's pointing tools: the laser dot, the spotlight
// and the zoom. Every message of the stage and of the tool actions goes out through here, so a
// tool that the presenter leaves can take back exactly what it left on the audience, and nothing
// is sent for a tool that shows nothing there.

import type { Tool } from "./constants";
import type { BroadcastSender } from "./drawingController";
import { spotlightHiddenMessage, zoomHiddenMessage } from "./messages";

export class ToolTraces implements BroadcastSender {
  private cursorShown = false;
  private spotlightShown = false;
  private zoomShown = false;

  constructor(private readonly out: BroadcastSender) {}

  draw(msg: string): void {
    this.note(msg);
    this.out.draw(msg);
  }

  cursor(x: number, y: number, visible: boolean): void {
    this.cursorShown = visible;
    this.out.cursor(x, y, visible);
  }

  /** The audience pages stop showing what the tool shows there. */
  withdraw(tool: Tool): void {
    if (tool === "laser" && this.cursorShown) this.cursor(0, 0, false);
    else if (tool === "spotlight" && this.spotlightShown) this.draw(spotlightHiddenMessage());
    else if (tool === "zoom" && this.zoomShown) this.draw(zoomHiddenMessage());
  }

  private note(msg: string): void {
    let sent: { type?: unknown; visible?: unknown } | null;
    try {
      sent = JSON.parse(msg) as typeof sent;
    } catch {
      return;
    }
    if (typeof sent !== "object" || sent === null) return;
    if (sent.type === "spotlight") this.spotlightShown = sent.visible === true;
    else if (sent.type === "zoom") this.zoomShown = sent.visible === true;
  }
}
