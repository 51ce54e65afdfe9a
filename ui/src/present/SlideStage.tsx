import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { mergeClassNames } from "../controls/mergeClassNames";
import { useAppStore } from "../store/appStore";
import { broadcastSender } from "./broadcast";
import { STAGE_FRAME_SANDBOX, STAGE_HEIGHT, STAGE_WIDTH } from "./constants";
import { DrawingController, type StageView } from "./drawingController";
import { DrawingOverlay, type OverlayElements } from "./DrawingOverlay";
import { fitScale } from "./geometry";
import type { InkContext } from "./ink";

export interface SlideStageProps {
  slideIndex: number;
  className?: string;
  laserPointerEnabled?: boolean;
}

function context2d(canvas: HTMLCanvasElement | null, willReadFrequently = false): InkContext | null {
  return canvas?.getContext("2d", { willReadFrequently }) ?? null;
}

/**
 * The presenter's live picture of the current slide: the deck page in preview mode in a
 * 1920 x 1080 frame scaled to fit, steered by window messages, with the drawing overlay on top.
 */
export function SlideStage({ slideIndex, className, laserPointerEnabled = false }: SlideStageProps) {
  const port = useAppStore((s) => s.presentation.port);
  const currentTool = useAppStore((s) => s.currentTool);
  const spotlightSize = useAppStore((s) => s.spotlightSize);
  const clearCanvasFlag = useAppStore((s) => s.clearCanvasFlag);

  const outerRef = useRef<HTMLDivElement>(null);
  const frameRef = useRef<HTMLIFrameElement>(null);
  const frameLoaded = useRef(false);
  const slideRef = useRef(slideIndex);
  const overlay = useRef<OverlayElements>({ ink: null, trail: null, dot: null, spotlight: null, surface: null });
  const [stageScale, setStageScale] = useState(1);

  // One controller per stage: the throttle, the trail and the last spotlight point outlive the
  // overlay being switched off and on.
  const controller = useMemo(() => {
    const el = overlay.current;
    const view: StageView = {
      // The highlighter takes a pixel copy of the ink at the start of every stroke.
      inkContext: () => context2d(el.ink, true),
      trailContext: () => context2d(el.trail),
      showLaserDot: (p) => {
        if (!el.dot) return;
        el.dot.style.left = `${p.x * 100}%`;
        el.dot.style.top = `${p.y * 100}%`;
        el.dot.style.opacity = "1";
      },
      hideLaserDot: () => {
        if (el.dot) el.dot.style.opacity = "0";
      },
      hasSpotlightLayer: () => el.spotlight !== null,
      setSpotlightBackground: (background) => {
        if (el.spotlight) el.spotlight.style.background = background;
      },
      setSpotlightOpaque: (opaque) => {
        if (el.spotlight) el.spotlight.style.opacity = opaque ? "1" : "0";
      },
      requestFrame: (step) => window.requestAnimationFrame(step),
      cancelFrame: (handle) => window.cancelAnimationFrame(handle),
      setTimer: (step, ms) => window.setTimeout(step, ms),
      clearTimer: (handle) => window.clearTimeout(handle),
      now: () => Date.now(),
    };
    return new DrawingController(view, broadcastSender, () => {
      const s = useAppStore.getState();
      return { tool: s.currentTool, color: s.toolColor, spotlightSize: s.spotlightSize };
    });
  }, []);

  useEffect(() => () => controller.dispose(), [controller]);

  useLayoutEffect(() => {
    const outer = outerRef.current;
    if (!outer) return;
    const observer = new ResizeObserver(() => {
      const rect = outer.getBoundingClientRect();
      setStageScale(fitScale(rect.width, rect.height));
    });
    observer.observe(outer);
    return () => observer.disconnect();
  }, []);

  const postSlide = (slide: number) => {
    frameRef.current?.contentWindow?.postMessage({ type: "navigate", slide }, "*");
  };

  useEffect(() => {
    slideRef.current = slideIndex;
    if (frameLoaded.current) postSlide(slideIndex);
  }, [slideIndex]);

  useEffect(() => {
    controller.clear();
  }, [controller, slideIndex, clearCanvasFlag]);

  useEffect(() => {
    controller.spotlightSettingsChanged();
  }, [controller, spotlightSize, currentTool]);

  useEffect(() => {
    controller.toolChanged(laserPointerEnabled ? currentTool : null);
  }, [controller, laserPointerEnabled, currentTool]);

  return (
    <div ref={outerRef} className={mergeClassNames("relative overflow-hidden rounded-xl bg-black", className)}>
      <div
        data-slot="stage-inner"
        className="absolute top-1/2 left-1/2"
        style={{
          width: STAGE_WIDTH,
          height: STAGE_HEIGHT,
          transform: `translate(-50%, -50%) scale(${stageScale})`,
        }}
      >
        <iframe
          ref={frameRef}
          src={`http://localhost:${port}/?preview=true&slide=0`}
          title={`Slide ${slideIndex + 1}`}
          sandbox={STAGE_FRAME_SANDBOX}
          className="pointer-events-none absolute inset-0 h-full w-full border-0 bg-[#1e1e2e]"
          onLoad={() => {
            frameLoaded.current = true;
            postSlide(slideRef.current);
          }}
        />
        {laserPointerEnabled && <DrawingOverlay tool={currentTool} controller={controller} elements={overlay.current} />}
      </div>
    </div>
  );
}
