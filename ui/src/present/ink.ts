// Drawing on the stage's canvases. Everything goes through the small `InkContext` interface, a
// subset of the browser's 2D context, so the code runs against a recording stand-in in tests and
// against a real canvas in the browser and the benchmark.

import { ERASER_RADIUS, HIGHLIGHTER_OPACITY, HIGHLIGHTER_WIDTH, LASER_COLOR, PEN_WIDTH } from "./constants";
import type { TrailSegment } from "./laserTrail";
import type { StagePoint } from "./messages";

/** Pixel copy of a whole canvas, as the context hands it out. */
export type InkSnapshot = unknown;

export interface InkContext {
  readonly canvas: { readonly width: number; readonly height: number };
  strokeStyle: unknown;
  fillStyle: unknown;
  lineWidth: number;
  lineCap: string;
  lineJoin: string;
  globalAlpha: number;
  globalCompositeOperation: string;
  beginPath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, radius: number, startAngle: number, endAngle: number): void;
  stroke(): void;
  fill(): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  save(): void;
  restore(): void;
  getImageData(sx: number, sy: number, sw: number, sh: number): InkSnapshot;
  putImageData(data: InkSnapshot, dx: number, dy: number): void;
}

function setLine(ctx: InkContext, color: string, widthFraction: number): void {
  ctx.strokeStyle = color;
  ctx.lineWidth = widthFraction * ctx.canvas.width;
  ctx.lineCap = "round";
  ctx.lineJoin = "round";
}

export function clearCanvas(ctx: InkContext): void {
  ctx.clearRect(0, 0, ctx.canvas.width, ctx.canvas.height);
}

/** Starts a pen stroke at p; later points extend it segment by segment. */
export function beginPenStroke(ctx: InkContext, p: StagePoint, color: string): void {
  setLine(ctx, color, PEN_WIDTH);
  ctx.globalAlpha = 1;
  ctx.beginPath();
  ctx.moveTo(p.x * ctx.canvas.width, p.y * ctx.canvas.height);
}

export function extendPenStroke(ctx: InkContext, p: StagePoint): void {
  const x = p.x * ctx.canvas.width;
  const y = p.y * ctx.canvas.height;
  ctx.lineTo(x, y);
  ctx.stroke();
  ctx.beginPath();
  ctx.moveTo(x, y);
}

/** Removes the ink inside the eraser's disc at p. */
export function eraseDisc(ctx: InkContext, p: StagePoint): void {
  ctx.save();
  ctx.globalCompositeOperation = "destination-out";
  ctx.globalAlpha = 1;
  ctx.fillStyle = "#000";
  ctx.beginPath();
  ctx.arc(p.x * ctx.canvas.width, p.y * ctx.canvas.height, ERASER_RADIUS * ctx.canvas.width, 0, Math.PI * 2);
  ctx.fill();
  ctx.restore();
}

export function takeSnapshot(ctx: InkContext): InkSnapshot {
  return ctx.getImageData(0, 0, ctx.canvas.width, ctx.canvas.height);
}

/**
 * Puts the canvas back as it was when the stroke began and strokes the whole highlighter path
 * through `points` at once, so the parts of one stroke that overlap do not darken each other.
 */
export function redrawHighlighter(
  ctx: InkContext,
  snapshot: InkSnapshot,
  points: readonly StagePoint[],
  color: string,
): void {
  ctx.putImageData(snapshot, 0, 0);
  if (points.length === 0) return;
  const w = ctx.canvas.width;
  const h = ctx.canvas.height;
  ctx.save();
  setLine(ctx, color, HIGHLIGHTER_WIDTH);
  ctx.globalAlpha = HIGHLIGHTER_OPACITY;
  ctx.beginPath();
  ctx.moveTo(points[0].x * w, points[0].y * h);
  for (let i = 1; i < points.length; i++) ctx.lineTo(points[i].x * w, points[i].y * h);
  ctx.stroke();
  ctx.restore();
}

/** Draws the trail's segments, each at its own opacity, and leaves the opacity at 1. */
export function drawTrailSegments(ctx: InkContext, segments: readonly TrailSegment[]): void {
  const w = ctx.canvas.width;
  const h = ctx.canvas.height;
  setLine(ctx, LASER_COLOR, PEN_WIDTH);
  for (const s of segments) {
    ctx.globalAlpha = s.alpha;
    ctx.beginPath();
    ctx.moveTo(s.from.x * w, s.from.y * h);
    ctx.lineTo(s.to.x * w, s.to.y * h);
    ctx.stroke();
  }
  ctx.globalAlpha = 1;
}
