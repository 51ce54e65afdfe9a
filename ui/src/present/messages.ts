// The message texts the stage sends through `broadcast_draw`. The audience pages read them as
// JSON; members are written in the order below, positions as fractions of the stage.

import {
  ERASER_WIDTH,
  HIGHLIGHTER_OPACITY,
  HIGHLIGHTER_WIDTH,
  PEN_WIDTH,
  ZOOM_SCALE,
} from "./constants";

export interface StagePoint {
  x: number;
  y: number;
}

export function penStartMessage(color: string, p: StagePoint): string {
  return strokeStartMessage(color, PEN_WIDTH, 1, p);
}

export function highlighterStartMessage(color: string, p: StagePoint): string {
  return strokeStartMessage(color, HIGHLIGHTER_WIDTH, HIGHLIGHTER_OPACITY, p);
}

function strokeStartMessage(color: string, width: number, opacity: number, p: StagePoint): string {
  return JSON.stringify({ type: "draw", action: "start", color, width, opacity, x: p.x, y: p.y });
}

export function strokeMoveMessage(p: StagePoint): string {
  return JSON.stringify({ type: "draw", action: "move", x: p.x, y: p.y });
}

export function strokeEndMessage(): string {
  return '{"type":"draw","action":"end"}';
}

export function laserStartMessage(p: StagePoint): string {
  return JSON.stringify({ type: "draw", action: "laserStart", x: p.x, y: p.y });
}

export function laserMoveMessage(p: StagePoint): string {
  return JSON.stringify({ type: "draw", action: "laserMove", x: p.x, y: p.y });
}

export function laserEndMessage(): string {
  return '{"type":"draw","action":"laserEnd"}';
}

export function eraseMessage(p: StagePoint): string {
  return JSON.stringify({ type: "draw", action: "erase", x: p.x, y: p.y, width: ERASER_WIDTH });
}

export function clearMessage(): string {
  return '{"type":"draw","action":"clear"}';
}

export function spotlightMessage(p: StagePoint, radius: number): string {
  return JSON.stringify({ type: "spotlight", x: p.x, y: p.y, radius, visible: true });
}

export function spotlightHiddenMessage(): string {
  return '{"type":"spotlight","visible":false}';
}

export function zoomMessage(p: StagePoint): string {
  return JSON.stringify({ type: "zoom", x: p.x, y: p.y, scale: ZOOM_SCALE, visible: true });
}

export function zoomHiddenMessage(): string {
  return '{"type":"zoom","visible":false}';
}
