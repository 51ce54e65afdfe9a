import type { MouseEvent } from "react";
import type { Tool } from "./constants";
import { STAGE_HEIGHT, STAGE_WIDTH } from "./constants";
import { TOOL_CURSORS } from "./cursors";
import type { DrawingController } from "./drawingController";
import { toStagePoint } from "./geometry";

/** The overlay's elements, filled in as they mount and emptied as they go. */
export interface OverlayElements {
  surface: HTMLDivElement | null;
  ink: HTMLCanvasElement | null;
  trail: HTMLCanvasElement | null;
  dot: HTMLDivElement | null;
  spotlight: HTMLDivElement | null;
}

const LASER_DOT_STYLE = {
  width: 12,
  height: 12,
  opacity: 0,
  transform: "translate(-50%, -50%)",
  background: "radial-gradient(circle, rgba(255,50,50,1) 0%, rgba(255,50,50,0.6) 40%, rgba(255,0,0,0) 70%)",
  boxShadow: "0 0 8px 4px rgba(255,0,0,0.3)",
} as const;

/** The mouse surface of the drawing tools, over the whole 1920 x 1080 box of the stage. */
export function DrawingOverlay({
  tool,
  controller,
  elements,
}: {
  tool: Tool;
  controller: DrawingController;
  elements: OverlayElements;
}) {
  const point = (e: MouseEvent) => toStagePoint(e.clientX, e.clientY, elements.surface?.getBoundingClientRect() ?? null);
  return (
    <div
      ref={(el) => {
        elements.surface = el;
      }}
      data-slot="drawing-overlay"
      data-tool={tool}
      className="absolute inset-0 z-[1] select-none"
      style={{ cursor: TOOL_CURSORS[tool] }}
      onMouseDown={(e) => controller.pointerDown(point(e))}
      onMouseMove={(e) => controller.pointerMove(point(e))}
      onMouseUp={() => controller.pointerUp()}
      onMouseLeave={() => controller.pointerLeave()}
      onDoubleClick={() => controller.doubleClick()}
    >
      <canvas
        ref={(el) => {
          elements.ink = el;
        }}
        data-slot="ink-canvas"
        width={STAGE_WIDTH}
        height={STAGE_HEIGHT}
        className="pointer-events-none absolute inset-0 h-full w-full"
      />
      {tool === "spotlight" && (
        <div
          ref={(el) => {
            elements.spotlight = el;
          }}
          data-slot="spotlight-layer"
          className="pointer-events-none absolute inset-0 z-[2] transition-opacity duration-200"
          style={{ opacity: 0 }}
        />
      )}
      {tool === "laser" && (
        <>
          <canvas
            ref={(el) => {
              elements.trail = el;
            }}
            data-slot="laser-trail-canvas"
            width={STAGE_WIDTH}
            height={STAGE_HEIGHT}
            className="pointer-events-none absolute inset-0 h-full w-full"
          />
          <div
            ref={(el) => {
              elements.dot = el;
            }}
            data-slot="laser-dot"
            className="pointer-events-none absolute rounded-full"
            style={LASER_DOT_STYLE}
          />
        </>
      )}
    </div>
  );
}
