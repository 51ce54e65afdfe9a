// Figures of the presenter view's drawing tools, measured in Chromium (headless, software
// rendering):
//   1. the frame time of one highlighter redraw of a 2,000-point stroke on the 1920 x 1080 ink
//      canvas (snapshot put back + whole stroke), with and without a CPU-backed canvas;
//   2. the messages per second per command that the drawing controller sends during a fast drag
//      (one mouse event per millisecond) with each tool.
// Run: node bench/ui/present.mjs   (needs ui/node_modules and /usr/bin/chromium)
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, "../../ui/package.json"));
const { rolldown } = await import(require.resolve("rolldown"));
const { chromium } = require("playwright-core");

const bundle = await rolldown({ input: join(here, "entry.ts"), logLevel: "silent" });
const { output } = await bundle.generate({ format: "iife", name: "Present" });
await bundle.close();

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox"],
});
try {
  const page = await browser.newPage();
  await page.setContent("<!doctype html><body></body>");
  await page.addScriptTag({ content: output[0].code });

  const frames = await page.evaluate(() => {
    const { redrawHighlighter, takeSnapshot, beginPenStroke, extendPenStroke } = window.Present;
    const results = {};
    for (const willReadFrequently of [true, false]) {
      const canvas = document.createElement("canvas");
      canvas.width = 1920;
      canvas.height = 1080;
      document.body.append(canvas);
      const ctx = canvas.getContext("2d", { willReadFrequently });
      // Some ink already on the slide, so the snapshot is not empty.
      let seed = 7;
      const rand = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
      for (let s = 0; s < 20; s++) {
        beginPenStroke(ctx, { x: rand(), y: rand() }, "#ff0000");
        for (let i = 0; i < 50; i++) extendPenStroke(ctx, { x: rand(), y: rand() });
      }
      const snapshot = takeSnapshot(ctx);
      const points = [];
      let x = 0.5;
      let y = 0.5;
      for (let i = 0; i < 2000; i++) {
        x = Math.min(1, Math.max(0, x + (rand() - 0.5) * 0.02));
        y = Math.min(1, Math.max(0, y + (rand() - 0.5) * 0.02));
        points.push({ x, y });
      }
      const times = [];
      for (let run = 0; run < 65; run++) {
        const t0 = performance.now();
        redrawHighlighter(ctx, snapshot, points, "#facc15");
        ctx.getImageData(0, 0, 1, 1); // waits for the drawing to be done
        const t1 = performance.now();
        if (run >= 5) times.push(t1 - t0);
      }
      times.sort((a, b) => a - b);
      const mean = times.reduce((a, b) => a + b, 0) / times.length;
      results[willReadFrequently ? "cpu-backed canvas" : "default canvas"] = {
        median: times[times.length >> 1],
        p95: times[Math.floor(times.length * 0.95)],
        mean,
      };
      canvas.remove();
    }
    return results;
  });

  console.log("highlighter redraw, 2,000 points, 1920 x 1080 (ms per frame)");
  for (const [name, r] of Object.entries(frames)) {
    console.log(`  ${name.padEnd(18)} median ${r.median.toFixed(2)}  p95 ${r.p95.toFixed(2)}  mean ${r.mean.toFixed(2)}`);
  }

  const rates = await page.evaluate(async () => {
    const { DrawingController } = window.Present;
    const canvas = document.createElement("canvas");
    canvas.width = 1920;
    canvas.height = 1080;
    const ink = canvas.getContext("2d", { willReadFrequently: true });
    const yieldNow = () => new Promise((resolve) => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => resolve();
      ch.port2.postMessage(0);
    });
    const out = {};
    for (const tool of ["laser", "pen", "highlighter", "eraser", "spotlight"]) {
      const sent = { broadcast_draw: [], broadcast_cursor: [] };
      const view = {
        inkContext: () => ink,
        trailContext: () => null,
        showLaserDot() {},
        hideLaserDot() {},
        hasSpotlightLayer: () => true,
        setSpotlightBackground() {},
        setSpotlightOpaque() {},
        requestFrame: (f) => requestAnimationFrame(f),
        cancelFrame: (h) => cancelAnimationFrame(h),
        now: () => Date.now(),
      };
      const c = new DrawingController(
        view,
        {
          draw: () => sent.broadcast_draw.push(performance.now()),
          cursor: () => sent.broadcast_cursor.push(performance.now()),
        },
        () => ({ tool, color: "#ff0000", spotlightSize: 1 }),
      );
      ink.clearRect(0, 0, 1920, 1080);
      const duration = 3000;
      const start = performance.now();
      let events = 0;
      c.pointerDown({ x: 0.5, y: 0.5 });
      let last = 0;
      while (performance.now() - start < duration) {
        const now = performance.now();
        if (now - last >= 1) {
          last = now;
          const a = (now - start) / 200;
          c.pointerMove({ x: 0.5 + 0.4 * Math.cos(a), y: 0.5 + 0.4 * Math.sin(a) });
          events++;
        }
        await yieldNow();
      }
      c.pointerUp();
      c.dispose();
      const perCommand = {};
      for (const [cmd, times] of Object.entries(sent)) {
        if (times.length === 0) continue;
        // The busiest one-second window.
        let peak = 0;
        for (let i = 0, j = 0; j < times.length; j++) {
          while (times[j] - times[i] >= 1000) i++;
          peak = Math.max(peak, j - i + 1);
        }
        perCommand[cmd] = { average: (times.length / duration) * 1000, peak };
      }
      out[tool] = { eventsPerSecond: (events / duration) * 1000, perCommand };
    }
    return out;
  });

  console.log("fast drag, 3 s per tool (messages per second; mouse events per second given)");
  for (const [tool, r] of Object.entries(rates)) {
    const parts = Object.entries(r.perCommand).map(
      ([cmd, v]) => `${cmd} ${v.average.toFixed(1)}/s (busiest second ${v.peak})`,
    );
    console.log(`  ${tool.padEnd(11)} ${r.eventsPerSecond.toFixed(0)} events/s  ${parts.join(", ")}`);
  }
} finally {
  await browser.close();
}
