// Figures of the home screen with a large library, in Chromium (headless) over the real command
// table (the e2e harness) with 20 recent decks and a watched folder of 5,000 small decks:
//   1. the scan of the watched folders by itself (harness only), cold (empty format cache) and warm;
//   2. route entry: loading "/" until the first rows are drawn;
//   3. view entry: clicking "Slides" in the sidebar until its rows are drawn (both lists load again),
//      and how much of it is the two list commands through the test bridge alone;
//   4. search: a key typed into "Search slides..." until the frame showing the filtered list;
//   5. how many rows the document holds (only the visible page should be there).
// Run: node bench/ui/home.mjs   (needs the harness built, ui/dist built, ui/node_modules and
// /usr/bin/chromium; RUNS=n for the number of runs of each figure, 15 by default)
import { createRequire } from "node:module";
import { mkdir, rm, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const repo = join(here, "..", "..");
const require = createRequire(join(repo, "ui", "package.json"));
const { rolldown } = await import(require.resolve("rolldown"));

// The e2e fixture, bundled to build/bench-ui/ (two levels below the repository, where the
// fixture expects to live), with playwright-core taken from ui/node_modules.
const playwright = pathToFileURL(join(dirname(require.resolve("playwright-core")), "index.mjs")).href;
const bundle = await rolldown({
  input: join(repo, "tests", "e2e", "fixture.ts"),
  external: [/^node:/, "playwright-core"],
  logLevel: "silent",
});
const { output } = await bundle.generate({ format: "esm", paths: { "playwright-core": playwright } });
await bundle.close();
const bundled = join(repo, "build", "bench-ui", "fixture.mjs");
await mkdir(dirname(bundled), { recursive: true });
await writeFile(bundled, output[0].code);
const { Harness, freshFolder, launchApp } = await import(pathToFileURL(bundled).href);

const RUNS = Number(process.env.RUNS ?? 15);
const WATCHED = 5000;
const RECENT = 20;

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${median(values).toFixed(1)}  min ${sorted[0].toFixed(1)}  max ${sorted.at(-1).toFixed(1)}`;
};

function deck(title) {
  return `<!DOCTYPE html><html><head><meta charset="UTF-8"><meta name="generator" content="kestrova"><title>${title}</title></head><body><div class="slide active"><h1>${title}</h1></div><div class="slide"><h1>2</h1></div></body></html>\n`;
}

const home = await freshFolder("bench-home");
const decks = await freshFolder("bench-decks");
let recents;
let app;
try {
  for (let i = 1; i <= WATCHED; i++) {
    const name = `deck-${String(i).padStart(4, "0")}.html`;
    await writeFile(join(decks, name), deck(name));
  }
  recents = await freshFolder("bench-recent");
  for (let i = 1; i <= RECENT; i++) await writeFile(join(recents, `talk-${i}.html`), deck(`talk ${i}`));
  // Only the big folder is watched (no sample folder seeded).
  await mkdir(join(home, ".kestrova"), { recursive: true });
  await writeFile(join(home, ".kestrova", "folders.json"), JSON.stringify([decks], null, 2));

  const harness = await Harness.start({ home });
  const must = async (cmd, args) => {
    const reply = await harness.invoke(cmd, args);
    if (!reply.ok) throw new Error(`${cmd}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  };
  for (let i = 1; i <= RECENT; i++) await must("add_recent_file", { path: join(recents, `talk-${i}.html`), slideCount: 2 });
  await must("set_onboarding_complete");
  const scanTimes = [];
  let rows = 0;
  for (let run = 0; run <= RUNS; run++) {
    const t0 = performance.now();
    rows = (await must("scan_watched_folders")).length;
    scanTimes.push(performance.now() - t0);
  }
  await harness.close();
  console.log(`library: ${RECENT} recent decks, ${rows} watched-folder decks`);
  console.log(`scan_watched_folders over the line protocol (ms)`);
  console.log(`  cold format cache  ${scanTimes[0].toFixed(1)}`);
  console.log(`  warm               ${spread(scanTimes.slice(1))}`);

  app = await launchApp({ home });
  const page = app.page;
  // Notes the time (ms since navigation start) of the first frame that shows a library row, and
  // of the frame after each key press in a text field.
  await page.addInitScript(() => {
    const marks = { firstRows: -1, keys: [], answered: -1 };
    window.__benchMarks = marks;
    // Notes when the last of the two list commands answered, to tell the interface's own part.
    const host = window.__KESTROVA_BRIDGE__;
    if (host) {
      window.__KESTROVA_BRIDGE__ = {
        async invoke(cmd, args) {
          const value = await host.invoke(cmd, args);
          if (cmd === "get_recent_files" || cmd === "scan_watched_folders") marks.answered = performance.now();
          return value;
        },
        listen: (event, handler) => host.listen(event, handler),
      };
    }
    window.__benchArmRows = () => {
      marks.firstRows = -1;
      const seen = () => document.querySelector("[data-slot=file-row]") !== null;
      const observer = new MutationObserver(() => {
        if (!seen()) return;
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => (marks.firstRows = performance.now())));
      });
      observer.observe(document, { childList: true, subtree: true });
      return performance.now();
    };
    window.__benchArmRows();
    window.addEventListener(
      "keydown",
      () => {
        const t0 = performance.now();
        requestAnimationFrame(() => setTimeout(() => marks.keys.push(performance.now() - t0)));
      },
      true,
    );
  });
  const waitFirstRows = () => page.waitForFunction(() => window.__benchMarks.firstRows >= 0, null, { timeout: 60_000 });

  // 2. Route entry: a fresh load of "/" (the interface boots, mounts the screen, both lists load).
  const routeTimes = [];
  const routeRender = [];
  for (let run = 0; run <= RUNS; run++) {
    await page.goto(`${app.baseUrl}/`);
    await waitFirstRows();
    const { firstRows, answered } = await page.evaluate(() => window.__benchMarks);
    if (run > 0) {
      routeTimes.push(firstRows);
      routeRender.push(firstRows - answered);
    }
  }
  const homeRows = await page.locator("[data-slot=file-row]").count();

  // 3. View entry: the slides view is made anew on each visit and loads both lists again.
  const viewTimes = [];
  const viewRender = [];
  for (let run = 0; run <= RUNS; run++) {
    await page.locator('button[title="Home"]').click();
    await page.getByRole("heading", { name: "Welcome to Kestrova" }).waitFor();
    await page.locator("[data-slot=file-row]").first().waitFor();
    const t0 = await page.evaluate(() => {
      // Rows of the home view are on screen: wait for the slides view's own.
      const marks = window.__benchMarks;
      marks.firstRows = -1;
      const start = performance.now();
      const observer = new MutationObserver(() => {
        if (document.querySelector("[data-slot=slides-view] [data-slot=file-row]") === null) return;
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => (marks.firstRows = performance.now())));
      });
      observer.observe(document, { childList: true, subtree: true });
      return start;
    });
    await page.locator('button[title="Slides"]').click();
    await waitFirstRows();
    const { firstRows, answered } = await page.evaluate(() => window.__benchMarks);
    if (run > 0) {
      viewTimes.push(firstRows - t0);
      viewRender.push(firstRows - answered);
    }
  }
  const slidesRows = await page.locator("[data-slot=file-row]").count();

  // The part of the above that is the two commands through the test bridge (the harness's
  // line protocol and Playwright's binding), not the interface.
  const bridgeTimes = [];
  for (let run = 0; run < RUNS; run++) {
    bridgeTimes.push(
      await page.evaluate(async () => {
        const bridge = window.__KESTROVA_BRIDGE__;
        const t0 = performance.now();
        await Promise.all([bridge.invoke("get_recent_files", {}), bridge.invoke("scan_watched_folders", {})]);
        return performance.now() - t0;
      }),
    );
  }
  const total = await page.getByText(/^1–10 of \d+$/).textContent();

  // 4. Search: each key of "deck-4321" narrows the list, then the text is cleared again.
  const search = page.getByPlaceholder("Search slides...");
  const keyTimes = [];
  const clearTimes = [];
  for (let run = 0; run < RUNS; run++) {
    await search.click();
    await page.evaluate(() => (window.__benchMarks.keys.length = 0));
    await page.keyboard.type("deck-4321");
    await page.waitForFunction(() => window.__benchMarks.keys.length === 9);
    keyTimes.push(...(await page.evaluate(() => window.__benchMarks.keys)));
    const shown = await page.locator("[data-slot=file-row]").count();
    if (shown !== 1) throw new Error(`search "deck-4321" shows ${shown} rows`);
    await page.evaluate(() => (window.__benchMarks.keys.length = 0));
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Backspace");
    // Control, A, then Backspace: the last key empties the box.
    await page.waitForFunction(() => window.__benchMarks.keys.length === 3);
    clearTimes.push((await page.evaluate(() => window.__benchMarks.keys))[2]);
    await page.getByText(/^1–10 of \d+$/).waitFor();
  }

  console.log(`home screen in Chromium, ${RUNS} runs each (ms)`);
  console.log(`  load of "/" to first rows drawn          ${spread(routeTimes)}`);
  console.log(`    of which last list answer to drawn     ${spread(routeRender)}`);
  console.log(`  "Slides" clicked to its rows drawn       ${spread(viewTimes)}`);
  console.log(`    of which last list answer to drawn     ${spread(viewRender)}`);
  console.log(`    the two list commands alone, via bridge ${spread(bridgeTimes)}`);
  console.log(`  search key to the filtered frame         ${spread(keyTimes)}  (${keyTimes.length} keys)`);
  console.log(`  clearing the search to the full list     ${spread(clearTimes)}`);
  console.log(`rows in the document: home view ${homeRows}, slides view ${slidesRows} (pager "${total}")`);
} finally {
  await app?.close();
  await rm(home, { recursive: true, force: true });
  await rm(decks, { recursive: true, force: true });
  if (recents) await rm(recents, { recursive: true, force: true });
  await rm(join(repo, "build", "bench-ui"), { recursive: true, force: true });
}
