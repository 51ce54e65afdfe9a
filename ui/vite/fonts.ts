// The interface's three font files, served under /fonts/ with fixed names. They are copied out of
// their npm packages into public/fonts/ (not kept in git) whenever Vite starts, so the development
// server and the build both find them there as public files.
import { copyFileSync, existsSync, mkdirSync, statSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { Plugin } from "vite";

const modules = fileURLToPath(new URL("../node_modules/", import.meta.url));
const target = fileURLToPath(new URL("../public/fonts/", import.meta.url));

export const FONT_FILES: Record<string, string> = {
  "manrope-latin.woff2": "@fontsource-variable/manrope/files/manrope-latin-wght-normal.woff2",
  "manrope-latin-ext.woff2": "@fontsource-variable/manrope/files/manrope-latin-ext-wght-normal.woff2",
  "material-icons.woff2": "material-icons/iconfont/material-icons.woff2",
};

export function copyFonts(): void {
  mkdirSync(target, { recursive: true });
  for (const [name, source] of Object.entries(FONT_FILES)) {
    const from = modules + source;
    const to = target + name;
    if (!existsSync(to) || statSync(to).size !== statSync(from).size) copyFileSync(from, to);
  }
}

export function fonts(): Plugin {
  return { name: "kestrova-fonts", config: copyFonts };
}
