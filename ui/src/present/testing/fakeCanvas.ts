// A recording stand-in for a 2D canvas context: every call and property write lands in `log`.

import type { InkContext } from "../ink";

export type CanvasCall = [string, ...unknown[]];

export class FakeContext implements InkContext {
  readonly log: CanvasCall[] = [];
  readonly canvas = { width: 1920, height: 1080 };
  private state: Record<string, unknown> = {
    strokeStyle: "#000",
    fillStyle: "#000",
    lineWidth: 1,
    lineCap: "butt",
    lineJoin: "miter",
    globalAlpha: 1,
    globalCompositeOperation: "source-over",
  };
  private saved: Record<string, unknown>[] = [];
  /** What getImageData hands out next; a counter makes snapshots distinguishable. */
  private snapshots = 0;

  private set(name: string, v: unknown) {
    this.state[name] = v;
    this.log.push([`${name}=`, v]);
  }
  get strokeStyle() { return this.state.strokeStyle; }
  set strokeStyle(v) { this.set("strokeStyle", v); }
  get fillStyle() { return this.state.fillStyle; }
  set fillStyle(v) { this.set("fillStyle", v); }
  get lineWidth() { return this.state.lineWidth as number; }
  set lineWidth(v) { this.set("lineWidth", v); }
  get lineCap() { return this.state.lineCap as string; }
  set lineCap(v) { this.set("lineCap", v); }
  get lineJoin() { return this.state.lineJoin as string; }
  set lineJoin(v) { this.set("lineJoin", v); }
  get globalAlpha() { return this.state.globalAlpha as number; }
  set globalAlpha(v) { this.set("globalAlpha", v); }
  get globalCompositeOperation() { return this.state.globalCompositeOperation as string; }
  set globalCompositeOperation(v) { this.set("globalCompositeOperation", v); }

  beginPath() { this.log.push(["beginPath"]); }
  moveTo(x: number, y: number) { this.log.push(["moveTo", x, y]); }
  lineTo(x: number, y: number) { this.log.push(["lineTo", x, y]); }
  arc(x: number, y: number, r: number, a0: number, a1: number) { this.log.push(["arc", x, y, r, a0, a1]); }
  stroke() { this.log.push(["stroke", this.state.strokeStyle, this.state.lineWidth, this.state.globalAlpha]); }
  fill() { this.log.push(["fill", this.state.globalCompositeOperation]); }
  clearRect(x: number, y: number, w: number, h: number) { this.log.push(["clearRect", x, y, w, h]); }
  save() { this.saved.push({ ...this.state }); this.log.push(["save"]); }
  restore() { this.state = this.saved.pop() ?? this.state; this.log.push(["restore"]); }
  getImageData() { const s = `snapshot-${++this.snapshots}`; this.log.push(["getImageData", s]); return s; }
  putImageData(data: unknown) { this.log.push(["putImageData", data]); }

  calls(name: string): CanvasCall[] {
    return this.log.filter((c) => c[0] === name);
  }
  reset() { this.log.length = 0; }
}
