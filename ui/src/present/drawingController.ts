// What the drawing overlay does with each mouse gesture: the local drawing on the stage and the
// messages for the audience pages. It knows nothing of the DOM: the stage hands it its canvases'
// contexts, its layers and a clock through `StageView`.

import { SPOTLIGHT_RADII, type Tool } from "./constants";
import { spotlightBackground } from "./geometry";
import {
  beginPenStroke,
  clearCanvas,
  drawTrailSegments,
  eraseDisc,
  extendPenStroke,
  type InkContext,
  type InkSnapshot,
  redrawHighlighter,
  takeSnapshot,
} from "./ink";
import { pruneTrail, type TrailPoint, trailSegments } from "./laserTrail";
import {
  eraseMessage,
  highlighterStartMessage,
  laserEndMessage,
  laserMoveMessage,
  laserStartMessage,
  penStartMessage,
  spotlightHiddenMessage,
  spotlightMessage,
  type StagePoint,
  strokeEndMessage,
  strokeMoveMessage,
  zoomHiddenMessage,
  zoomMessage,
} from "./messages";
import { MoveSender } from "./moveSender";

/** The two broadcast commands, called without waiting for their answers. */
export interface BroadcastSender {
  draw(msg: string): void;
  cursor(x: number, y: number, visible: boolean): void;
}

export interface ToolSettings {
  tool: Tool;
  color: string;
  spotlightSize: number;
}

/** The stage's elements as the controller sees them; absent ones answer null or false. */
export interface StageView {
  inkContext(): InkContext | null;
  trailContext(): InkContext | null;
  /** Places the laser dot at p and makes it opaque. */
  showLaserDot(p: StagePoint): void;
  hideLaserDot(): void;
  hasSpotlightLayer(): boolean;
  setSpotlightBackground(background: string): void;
  setSpotlightOpaque(opaque: boolean): void;
  requestFrame(step: () => void): number;
  cancelFrame(handle: number): void;
  setTimer(step: () => void, ms: number): number;
  clearTimer(handle: number): void;
  now(): number;
}

export function spotlightRadius(size: number): number {
  return SPOTLIGHT_RADII[size] ?? SPOTLIGHT_RADII[1];
}

export class DrawingController {
  private readonly moves: MoveSender;
  private isDrawing = false;
  /** The tool the button went down with, so that the stroke ends as it began. */
  private strokeTool: Tool | null = null;
  private lastSpotlightPoint: StagePoint | null = null;
  private laserTrail: TrailPoint[] = [];
  private trailAnimation: number | null = null;
  private highlighterPoints: StagePoint[] = [];
  private highlighterSnapshot: InkSnapshot | null = null;

  constructor(
    private readonly view: StageView,
    private readonly sender: BroadcastSender,
    private readonly settings: () => ToolSettings,
  ) {
    this.moves = new MoveSender(view, sender, (tool) => this.settings().tool === tool);
  }

  get drawing(): boolean {
    return this.isDrawing;
  }

  get trailLength(): number {
    return this.laserTrail.length;
  }

  get trailAnimating(): boolean {
    return this.trailAnimation !== null;
  }

  get lastSentAt(): number {
    return this.moves.lastSentAt;
  }

  pointerDown(p: StagePoint): void {
    const { tool, color } = this.settings();
    const now = this.view.now();
    switch (tool) {
      case "spotlight":
        return;
      case "zoom":
        this.sender.draw(zoomMessage(p));
        return;
      case "laser":
        this.beginStroke(tool);
        this.laserTrail = [{ x: p.x, y: p.y, t: now }];
        if (this.trailAnimation === null) this.scheduleTrail();
        this.sender.draw(laserStartMessage(p));
        return;
      case "eraser": {
        this.beginStroke(tool);
        const ctx = this.view.inkContext();
        if (ctx) eraseDisc(ctx, p);
        this.sender.draw(eraseMessage(p));
        return;
      }
      case "pen": {
        const ctx = this.view.inkContext();
        if (!ctx) return;
        this.beginStroke(tool);
        beginPenStroke(ctx, p, color);
        this.sender.draw(penStartMessage(color, p));
        return;
      }
      case "highlighter": {
        const ctx = this.view.inkContext();
        if (!ctx) return;
        this.beginStroke(tool);
        this.highlighterSnapshot = takeSnapshot(ctx);
        this.highlighterPoints = [p];
        this.sender.draw(highlighterStartMessage(color, p));
        return;
      }
    }
  }

  pointerMove(p: StagePoint): void {
    const { tool, color, spotlightSize } = this.settings();
    if (tool === "laser") {
      this.view.showLaserDot(p);
      if (this.strokeUnderWay(tool)) {
        this.laserTrail.push({ x: p.x, y: p.y, t: this.view.now() });
        this.moves.send({ tool, draw: laserMoveMessage(p), cursor: p });
      } else {
        this.moves.send({ tool, draw: null, cursor: p });
      }
      return;
    }
    if (tool === "spotlight") {
      this.lastSpotlightPoint = p;
      const radius = spotlightRadius(spotlightSize);
      this.view.setSpotlightBackground(spotlightBackground(p, radius));
      this.view.setSpotlightOpaque(true);
      this.moves.send({ tool, draw: spotlightMessage(p, radius), cursor: null });
      return;
    }
    if (tool === "zoom" || !this.strokeUnderWay(tool)) return;
    const ctx = this.view.inkContext();
    if (tool === "eraser") {
      if (ctx) eraseDisc(ctx, p);
      this.moves.send({ tool, draw: eraseMessage(p), cursor: null });
      return;
    }
    if (tool === "highlighter") {
      this.highlighterPoints.push(p);
      if (ctx && this.highlighterSnapshot !== null) {
        redrawHighlighter(ctx, this.highlighterSnapshot, this.highlighterPoints, color);
      }
    } else if (ctx) {
      extendPenStroke(ctx, p);
    }
    this.moves.send({ tool, draw: strokeMoveMessage(p), cursor: null });
  }

  pointerUp(): void {
    this.endStroke();
  }

  pointerLeave(): void {
    const { tool } = this.settings();
    if (tool === "laser") {
      // The trail's last move still goes; the hidden cursor replaces a cursor held back.
      this.moves.dropCursor();
      this.moves.flush();
      this.view.hideLaserDot();
      this.sender.cursor(0, 0, false);
    } else if (tool === "spotlight") {
      this.moves.drop();
      this.view.setSpotlightOpaque(false);
      this.sender.draw(spotlightHiddenMessage());
    }
    this.endStroke();
  }

  doubleClick(): void {
    if (this.settings().tool === "zoom") this.sender.draw(zoomHiddenMessage());
  }

  /**
   * The spotlight size or the tool changed: with the spotlight in use, show it at once at its
   * last point with the current radius (not throttled). The layer's opacity is left alone.
   */
  spotlightSettingsChanged(): void {
    const { tool, spotlightSize } = this.settings();
    const p = this.lastSpotlightPoint;
    if (tool !== "spotlight" || p === null || !this.view.hasSpotlightLayer()) return;
    const radius = spotlightRadius(spotlightSize);
    this.view.setSpotlightBackground(spotlightBackground(p, radius));
    // A spotlight move held back is at this point with the old radius.
    if (this.moves.keptTool === "spotlight") this.moves.drop();
    this.sender.draw(spotlightMessage(p, radius));
  }

  /**
   * The tool in use changed (null: the overlay went off). A stroke begun with another tool ends as
   * on release, since its button-up will not reach it: so the audience's laser trail fades.
   * A move held back for the tool left is not sent, since that tool's trace has been taken off
   * the audience pages; only a stroke's last move still goes, before its end.
   */
  toolChanged(active: Tool | null): void {
    if (this.moves.keptTool !== active) this.moves.dropCursor();
    if (this.isDrawing && this.strokeTool !== active) this.endStroke();
    if (this.moves.keptTool !== active) this.moves.drop();
  }

  /** Wipes the local ink and laser trail; nothing is sent. */
  clear(): void {
    const ink = this.view.inkContext();
    if (ink) {
      clearCanvas(ink);
      // A highlighter stroke under way continues over the cleared canvas.
      if (this.highlighterSnapshot !== null) {
        this.highlighterSnapshot = takeSnapshot(ink);
        this.highlighterPoints = [];
      }
    }
    const trail = this.view.trailContext();
    if (trail) clearCanvas(trail);
    this.laserTrail = [];
    this.stopTrail();
  }

  dispose(): void {
    this.stopTrail();
    this.moves.drop();
  }

  private beginStroke(tool: Tool): void {
    this.isDrawing = true;
    this.strokeTool = tool;
  }

  private strokeUnderWay(tool: Tool): boolean {
    return this.isDrawing && this.strokeTool === tool;
  }

  private endStroke(): void {
    if (!this.isDrawing) return;
    this.isDrawing = false;
    const tool = this.strokeTool;
    this.strokeTool = null;
    this.moves.flush();
    if (tool === "laser") {
      this.sender.draw(laserEndMessage());
      return;
    }
    this.highlighterPoints = [];
    this.highlighterSnapshot = null;
    const ctx = this.view.inkContext();
    if (ctx) ctx.globalAlpha = 1;
    this.sender.draw(strokeEndMessage());
  }

  private scheduleTrail(): void {
    this.trailAnimation = this.view.requestFrame(this.animateLaserTrail);
  }

  private stopTrail(): void {
    if (this.trailAnimation !== null) this.view.cancelFrame(this.trailAnimation);
    this.trailAnimation = null;
  }

  /** One animation frame of the laser trail; it stops by itself once the trail is gone. */
  private readonly animateLaserTrail = (): void => {
    this.trailAnimation = null;
    const ctx = this.view.trailContext();
    if (!ctx) return;
    const now = this.view.now();
    clearCanvas(ctx);
    pruneTrail(this.laserTrail, now);
    if (this.laserTrail.length < 2) {
      if (!this.isDrawing) {
        this.laserTrail = [];
        return;
      }
      this.scheduleTrail();
      return;
    }
    drawTrailSegments(ctx, trailSegments(this.laserTrail, now));
    this.scheduleTrail();
  };
}
