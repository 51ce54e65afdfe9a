// Fixed values of the presenter view: the stage's frame of reference, the drawing tools and the
// thumbnail strip.

export const STAGE_WIDTH = 1920;
/**
 * What the deck page in the stage may do: run its scripts, reach its own server, submit forms and
 * ask for new windows (which the shell refuses). Without top navigation it can never move the
 * window that holds it; without modals its alert, confirm and prompt return at once, unseen, so a
 * deck can never hold the presenter behind a dialog.
 */
export const STAGE_FRAME_SANDBOX = "allow-scripts allow-same-origin allow-forms allow-popups";
export const STAGE_HEIGHT = 1080;

/** Spotlight radius as a fraction of the stage width, by `spotlightSize` 0, 1, 2. */
export const SPOTLIGHT_RADII = [0.07, 0.12, 0.2] as const;

/** Least time between two throttled messages: about 30 a second. */
export const SEND_THROTTLE_MS = 33;

/** A laser trail segment stays fully opaque this long, then fades out over `LASER_FADE_MS`. */
export const LASER_HOLD_MS = 1500;
export const LASER_FADE_MS = 800;
/** A trail point older than this is dropped. */
export const LASER_MAX_AGE_MS = LASER_HOLD_MS + LASER_FADE_MS;
export const LASER_COLOR = "rgba(255,50,50,1)";

/** Stroke widths and radii as fractions of the canvas width. */
export const PEN_WIDTH = 0.003;
export const HIGHLIGHTER_WIDTH = 0.02;
export const HIGHLIGHTER_OPACITY = 0.4;
export const ERASER_RADIUS = 0.015;
/** The eraser is sent as the diameter of the erased disc. */
export const ERASER_WIDTH = 0.03;

export const ZOOM_SCALE = 2.5;

/** The colour palette of the pen and highlighter, in popover order. */
export const TOOL_COLORS = [
  "#ff0000",
  "#ff6b00",
  "#facc15",
  "#22c55e",
  "#3b82f6",
  "#a855f7",
  "#ffffff",
] as const;

export const TOOLS = ["laser", "pen", "highlighter", "eraser", "spotlight", "zoom"] as const;
export type Tool = (typeof TOOLS)[number];

export const THUMB_FRAME_WIDTH = 960;
export const THUMB_FRAME_HEIGHT = 540;
/** Thumbnails up to this many places before or after a visible one also load their page. */
export const THUMB_PRELOAD_RADIUS = 2;
/** Thumbnail frames are scaled from 960 px wide down to 160 px. */
export const THUMB_SCALE = 160 / THUMB_FRAME_WIDTH;

/** Accepted image types of the slot upload. */
export const IMAGE_ACCEPT = "image/png,image/jpeg,image/gif,image/webp,image/svg+xml";
