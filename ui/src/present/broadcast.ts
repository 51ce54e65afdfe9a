// The drawing tools reach the audience pages through these two commands. They are sent without
// waiting; a failure leaves the presenter's own picture as drawn and is not reported.

import { invoke } from "../shell/invoke";
import { ToolTraces } from "./toolTraces";

export function sendDraw(msg: string): void {
  invoke("broadcast_draw", { msg }).catch(() => {});
}

export function sendCursor(x: number, y: number, visible: boolean): void {
  invoke("broadcast_cursor", { x, y, visible }).catch(() => {});
}

/** The one way out for the stage and the tool actions, which keeps track of what the audience shows. */
export const broadcastSender = new ToolTraces({ draw: sendDraw, cursor: sendCursor });
