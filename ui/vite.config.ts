/// <reference types="vitest/config" />
import { fileURLToPath } from "node:url";
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig, type Plugin } from "vite";
import settings from "../src/config/settings.json" with { type: "json" };
import { fonts } from "./vite/fonts.ts";

// The page's title comes from the build settings, like every other product value.
function productName(): Plugin {
  return {
    name: "kestrova-product-name",
    transformIndexHtml: (html) => html.replaceAll("%PRODUCT_NAME%", settings.product_name),
  };
}

export default defineConfig({
  plugins: [react(), tailwindcss(), fonts(), productName()],
  // The build settings live beside the C++ sources, one folder up.
  server: {
    port: 1430,
    strictPort: true,
    fs: { allow: [fileURLToPath(new URL("..", import.meta.url))] },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // Under /assets/: the entry module, the presenter view's module (loaded after the first paint,
    // see src/app/lazyScreens.ts) with what only it uses, and one stylesheet for every screen, so
    // opening the presenter view never waits for styles.
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    reportCompressedSize: false,
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
  },
});
