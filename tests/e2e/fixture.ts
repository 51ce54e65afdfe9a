/**
 * End-to-end fixture: the built interface (ui/dist) in Debian's Chromium, its shell bridge bound
 * to the test harness (tests/e2e/harness), which runs the real command table over a recording
 * stand-in for the window shell. Every test file imports what it needs from here:
 *
 *   const app = await launchApp();           // harness + static server + browser, "/" open
 *   await app.open("/present?file=%2Fx");    // any route; waits until the interface has booted
 *   await app.invoke("get_recent_files");    // a bridge call from the page → {ok, value}
 *   await app.callStore("startPresentation", path);   // a store action in the page → {ok, value}
 *   await app.storeState();                  // the store's data fields
 *   await app.harness.records();             // the shell's records: {op: "create_window", ...}
 *   await app.harness.scriptDialog("open_file", ["/decks/a.html", null]);
 *   await app.deliver("kestrova://drag-drop", {type: "drop", paths: [...]}); // an event to the page
 *   await app.harness.emit("audience-viewport", [1920, 1080]); // through the shell: recorded + delivered
 *   app.console                              // the page's console lines ({type, text})
 *   app.harness.events                       // events the backend emitted (also sent to the page)
 *   app.home                                 // the harness's HOME (its .kestrova data folder)
 *   await app.close();                       // always, in afterAll/afterEach
 *
 * The harness binary is KESTROVA_HARNESS, else build/default/tests/e2e/kestrova_harness; the
 * browser KESTROVA_CHROMIUM, else /usr/bin/chromium. Profiles and homes are fresh folders under
 * build/e2e/, removed by close().
 */
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, readFile, rm, stat } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, resolve, sep } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { chromium, type BrowserContext, type Page } from "playwright-core";

export const REPO_ROOT = fileURLToPath(new URL("../../", import.meta.url));
export const DIST_DIR = join(REPO_ROOT, "ui", "dist");
export const WORK_DIR = join(REPO_ROOT, "build", "e2e");
export const HARNESS_PATH =
  process.env.KESTROVA_HARNESS ?? join(REPO_ROOT, "build", "default", "tests", "e2e", "kestrova_harness");
export const CHROMIUM_PATH = process.env.KESTROVA_CHROMIUM ?? "/usr/bin/chromium";

export interface Reply {
  ok: boolean;
  value: unknown;
}

export interface ShellRecord {
  op: string;
  [key: string]: unknown;
}

export interface EmittedEvent {
  event: string;
  payload: unknown;
}

export type DialogKind = "open_file" | "pick_folder" | "save_file";

// What the page's window holds for the tests (set up by installBridge and the interface's boot).
interface PageWindow {
  __KESTROVA_BRIDGE__?: { invoke(cmd: string, args?: unknown): Promise<unknown> };
  __KESTROVA_STORE__?: { getState(): unknown };
  __kestrovaDeliver?: (event: unknown, payload: unknown) => void;
}

export async function freshFolder(prefix: string): Promise<string> {
  await mkdir(WORK_DIR, { recursive: true });
  return mkdtemp(join(WORK_DIR, `${prefix}-`));
}

// The harness process and its line protocol (see harness/main.cpp).
export class Harness {
  readonly events: EmittedEvent[] = [];
  private readonly pending = new Map<number, (reply: Reply) => void>();
  private readonly eventHandlers: ((event: EmittedEvent) => void)[] = [];
  private nextId = 1;
  private exited = false;

  private constructor(
    private readonly child: ChildProcessWithoutNullStreams,
    readonly home: string,
  ) {}

  // `env` adds to (or overrides) the test process's environment for this harness only.
  static async start(options: { home?: string; env?: Record<string, string> } = {}): Promise<Harness> {
    if (!existsSync(HARNESS_PATH)) {
      throw new Error(`e2e: no harness at ${HARNESS_PATH}: build the default preset or set KESTROVA_HARNESS`);
    }
    const home = options.home ?? (await freshFolder("home"));
    const env = { ...process.env, ...options.env, HOME: home };
    const child = spawn(HARNESS_PATH, [], { env, stdio: ["pipe", "pipe", "pipe"] });
    const harness = new Harness(child, home);
    child.stderr.on("data", (chunk: Buffer) => process.stderr.write(`[harness] ${chunk}`));
    const ready = new Promise<void>((resolveReady, rejectReady) => {
      child.once("error", rejectReady);
      child.once("exit", (code) => {
        harness.exited = true;
        rejectReady(new Error(`e2e: harness exited with ${code} before it was ready`));
        for (const settle of harness.pending.values()) settle({ ok: false, value: "harness exited" });
        harness.pending.clear();
      });
      createInterface({ input: child.stdout }).on("line", (line) => {
        const message = JSON.parse(line) as { type: string; id?: number; ok?: boolean; value?: unknown } & EmittedEvent;
        if (message.type === "ready") resolveReady();
        else if (message.type === "answer") harness.settle(message.id, { ok: message.ok === true, value: message.value });
        else if (message.type === "event") harness.emitted({ event: message.event, payload: message.payload });
      });
    });
    await ready;
    return harness;
  }

  private settle(id: number | undefined, reply: Reply) {
    const settle = id === undefined ? undefined : this.pending.get(id);
    if (!settle) throw new Error(`e2e: harness answered unknown request ${id}: ${JSON.stringify(reply)}`);
    this.pending.delete(id!);
    settle(reply);
  }

  private emitted(event: EmittedEvent) {
    this.events.push(event);
    for (const handler of this.eventHandlers) handler(event);
  }

  request(message: Record<string, unknown>): Promise<Reply> {
    if (this.exited) return Promise.reject(new Error("e2e: the harness has exited"));
    const id = this.nextId++;
    return new Promise((settle) => {
      this.pending.set(id, settle);
      this.child.stdin.write(`${JSON.stringify({ ...message, id })}\n`);
    });
  }

  private async control(message: Record<string, unknown>): Promise<unknown> {
    const reply = await this.request(message);
    if (!reply.ok) throw new Error(`e2e: harness refused ${JSON.stringify(message)}: ${JSON.stringify(reply.value)}`);
    return reply.value;
  }

  // A bridge call straight to the harness, without a page.
  invoke(cmd: string, args: Record<string, unknown> = {}): Promise<Reply> {
    return this.request({ type: "invoke", cmd, args });
  }

  async records(): Promise<ShellRecord[]> {
    return (await this.control({ type: "records" })) as ShellRecord[];
  }

  async clearRecords(): Promise<void> {
    await this.control({ type: "clear_records" });
  }

  // Queues the answers (a path, or null for "cancelled") of the next dialogs of that kind.
  async scriptDialog(dialog: DialogKind, answers: (string | null)[]): Promise<void> {
    await this.control({ type: "script_dialog", dialog, answers });
  }

  // Emits an application event through the recording shell, as the backend would.
  async emit(event: string, payload: unknown): Promise<void> {
    await this.control({ type: "emit", event, payload });
  }

  onEvent(handler: (event: EmittedEvent) => void): void {
    this.eventHandlers.push(handler);
  }

  async close(): Promise<void> {
    if (!this.exited) {
      const exited = new Promise((done) => this.child.once("exit", done));
      this.child.stdin.end();
      await exited;
    }
  }
}

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".woff2": "font/woff2",
  ".svg": "image/svg+xml",
};

async function isFile(path: string): Promise<boolean> {
  return (await stat(path).catch(() => undefined))?.isFile() ?? false;
}

// Serves the built interface the way the shell serves its embedded assets: "/" and unknown paths
// give index.html, so a reload of any route shows that route.
export async function serveInterface(root = DIST_DIR): Promise<{ url: string; close(): Promise<void> }> {
  if (!(await isFile(join(root, "index.html")))) {
    throw new Error(`e2e: no built interface at ${root}: run \`npm run build\` in ui/`);
  }
  const server: Server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname).replace(/^\/+/, "");
    const candidates = path === "" ? [] : [path, `${path}.html`, `${path}/index.html`];
    let file = join(root, "index.html");
    for (const candidate of candidates) {
      const full = resolve(root, normalize(candidate));
      if (full.startsWith(root + sep) && (await isFile(full))) {
        file = full;
        break;
      }
    }
    response.writeHead(200, {
      "Content-Type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream",
      "Cache-Control": "no-store",
    });
    response.end(await readFile(file));
  });
  await new Promise<void>((ready) => server.listen(0, "127.0.0.1", ready));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

// Runs in every frame before the page's scripts: the top frame of the interface's own origin gets
// the bridge the native shell would give it; other frames get nothing.
function installBridge(origin: string) {
  if (window.top !== window || location.origin !== origin) return;
  type Handler = (event: { event: string; payload: unknown }) => void;
  const w = window as unknown as Record<string, unknown>;
  const call = w.__kestrovaHarnessInvoke as (cmd: string, args: unknown) => Promise<{ ok: boolean; value: unknown }>;
  const listeners = new Map<string, Set<{ handler: Handler }>>();
  w.__KESTROVA_E2E__ = true;
  w.__KESTROVA_BRIDGE__ = Object.freeze({
    async invoke(cmd: string, args: unknown = {}) {
      const reply = await call(cmd, args);
      if (reply.ok) return reply.value;
      throw reply.value;
    },
    listen(event: string, handler: Handler) {
      const entry = { handler };
      const set = listeners.get(event) ?? new Set();
      listeners.set(event, set);
      set.add(entry);
      return () => void set.delete(entry);
    },
  });
  w.__kestrovaDeliver = (event: string, payload: unknown) => {
    for (const { handler } of [...(listeners.get(event) ?? [])]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
}

/**
 * Waits until the page has run the tasks it had queued when called, and those they queued in
 * turn: a message posted through a channel is handled after the tasks queued before it (React
 * renders the updates of timers, messages and other events in such tasks), three times over. A
 * test that checks that something did NOT happen waits for this after its last action, so that a
 * wrong update would be on the page by then. The page's fake clock does not hold it up.
 */
export async function caughtUp(page: Page): Promise<void> {
  await page.evaluate(async () => {
    for (let round = 0; round < 3; round++) {
      await new Promise<void>((done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done();
        channel.port2.postMessage(null);
      });
    }
  });
}

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

export interface App {
  page: Page;
  context: BrowserContext;
  harness: Harness;
  baseUrl: string;
  home: string;
  console: { type: string; text: string }[];
  open(route: string): Promise<void>;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<Reply>;
  callStore(action: string, ...args: unknown[]): Promise<Reply>;
  storeState(): Promise<Record<string, unknown>>;
  deliver(event: string, payload: unknown): Promise<void>;
  // Waits until every event emitted so far has reached the pages.
  settleEvents(): Promise<void>;
  close(): Promise<void>;
}

// Chromium's stand-in microphone (a beeping tone), granted without asking, or always refused.
const FAKE_MICROPHONE_ARGS = {
  granted: ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream"],
  denied: ["--use-fake-device-for-media-stream", "--deny-permission-prompts"],
};

export async function launchApp(
  options: { route?: string; home?: string; env?: Record<string, string>; fakeMicrophone?: "granted" | "denied" } = {},
): Promise<App> {
  const cleanups: (() => Promise<unknown>)[] = [];
  const cleanup = async () => {
    for (const step of cleanups.splice(0).reverse()) await step().catch(() => {});
  };
  try {
    const server = await serveInterface();
    cleanups.push(() => server.close());
    const home = options.home ?? (await freshFolder("home"));
    if (options.home === undefined) cleanups.push(() => rm(home, { recursive: true, force: true }));
    // The local server takes the interface's pages for the application's own, as it does the app
    // scheme in the real window.
    const harness = await Harness.start({ home, env: { KESTROVA_PAGE_ORIGIN: server.url, ...options.env } });
    cleanups.push(() => harness.close());
    const profile = await freshFolder("profile");
    cleanups.push(() => rm(profile, { recursive: true, force: true }));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: CHROMIUM_PATH,
      headless: true,
      args: options.fakeMicrophone ? [...CHROMIUM_ARGS, ...FAKE_MICROPHONE_ARGS[options.fakeMicrophone]] : CHROMIUM_ARGS,
      viewport: { width: 1200, height: 800 },
    });
    cleanups.push(() => context.close());

    // Only the interface's own top frame reaches the harness, as with the native bridge.
    await context.exposeBinding("__kestrovaHarnessInvoke", async (source, cmd: string, args: Record<string, unknown>) => {
      if (source.frame !== source.page.mainFrame() || !source.frame.url().startsWith(`${server.url}/`)) {
        return { ok: false, value: "bridge calls come only from the interface's own page" };
      }
      return harness.invoke(cmd, args ?? {});
    });
    await context.addInitScript(installBridge, server.url);

    const page = context.pages()[0] ?? (await context.newPage());
    const consoleLines: { type: string; text: string }[] = [];
    page.on("console", (message) => consoleLines.push({ type: message.type(), text: message.text() }));
    page.on("pageerror", (error) => consoleLines.push({ type: "pageerror", text: String(error) }));

    const deliver = async (event: string, payload: unknown) => {
      for (const each of context.pages()) {
        await each
          .evaluate(([e, p]) => (window as unknown as PageWindow).__kestrovaDeliver?.(e, p), [event, payload] as const)
          .catch(() => {});
      }
    };
    let deliveries = Promise.resolve();
    harness.onEvent(({ event, payload }) => {
      deliveries = deliveries.then(() => deliver(event, payload));
    });

    const app: App = {
      page,
      context,
      harness,
      baseUrl: server.url,
      home: harness.home,
      console: consoleLines,
      async open(route) {
        await page.goto(`${server.url}${route}`);
        await page.waitForFunction(() => (window as unknown as PageWindow).__KESTROVA_STORE__ !== undefined);
      },
      invoke: (cmd, args = {}) =>
        page.evaluate(
          async ([c, a]) => {
            try {
              return { ok: true, value: await (window as unknown as PageWindow).__KESTROVA_BRIDGE__!.invoke(c, a) };
            } catch (error) {
              return { ok: false, value: error };
            }
          },
          [cmd, args] as const,
        ),
      callStore: (action, ...args) =>
        page.evaluate(
          async ([name, list]) => {
            const store = (window as unknown as PageWindow).__KESTROVA_STORE__!;
            const state = store.getState() as Record<string, (...a: unknown[]) => unknown>;
            try {
              return { ok: true, value: (await state[name]!(...list)) ?? null };
            } catch (error) {
              return { ok: false, value: error };
            }
          },
          [action, args] as const,
        ),
      storeState: () =>
        page.evaluate(() => JSON.parse(JSON.stringify((window as unknown as PageWindow).__KESTROVA_STORE__!.getState()))),
      deliver,
      settleEvents: () => deliveries,
      close: cleanup,
    };
    await app.open(options.route ?? "/");
    return app;
  } catch (error) {
    await cleanup();
    throw error;
  }
}
