// The overlay's cursor for each tool. The pen, highlighter and eraser are 32 x 32 pictures whose
// hot spot is the drawing tip.

import type { Tool } from "./constants";

const OUTLINE = 'stroke="#222" stroke-width="1.2" stroke-linejoin="round"';

// A pen pointing to the lower left: white body, green tip, grey cap.
const PEN_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M9 23 L23 9 L27 13 L13 27 Z" fill="#fff" ${OUTLINE}/>
<path d="M23 9 L25.5 6.5 L29.5 10.5 L27 13 Z" fill="#888" ${OUTLINE}/>
<path d="M9 23 L13 27 L6 26 Z" fill="#9FFF24" ${OUTLINE}/>
</svg>`;

// A highlighter: translucent yellow body, yellow chisel tip, grey foot, amber cap.
const HIGHLIGHTER_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<path d="M11 19 L21 9 L27 15 L17 25 Z" fill="#FFEB3B" fill-opacity="0.6" ${OUTLINE}/>
<path d="M21 9 L24 6 L30 12 L27 15 Z" fill="#F9A825" ${OUTLINE}/>
<path d="M11 19 L17 25 L14 28 L8 22 Z" fill="#888" ${OUTLINE}/>
<path d="M8 22 L14 28 L9 28.5 L5 28 L5.5 25 Z" fill="#FFEB3B" ${OUTLINE}/>
</svg>`;

// An eraser block turned by minus 45 degrees, white with a red band.
const ERASER_SVG = `<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">
<g transform="rotate(-45 16 16)">
<rect x="6" y="11" width="20" height="10" rx="2" fill="#fff" ${OUTLINE}/>
<rect x="6" y="11" width="7" height="10" fill="#FF8A80" ${OUTLINE}/>
</g>
</svg>`;

function svgCursor(svg: string, x: number, y: number): string {
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}") ${x} ${y}, crosshair`;
}

export const TOOL_CURSORS: Record<Tool, string> = {
  laser: "none",
  pen: svgCursor(PEN_SVG, 6, 26),
  highlighter: svgCursor(HIGHLIGHTER_SVG, 5, 28),
  eraser: svgCursor(ERASER_SVG, 8, 24),
  spotlight: "none",
  zoom: "zoom-in",
};
