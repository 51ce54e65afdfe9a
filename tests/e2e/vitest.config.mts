// End-to-end tests: run from ui/ as `npx vitest run --config ../tests/e2e/vitest.config.mts`.
// This file and the tests live outside ui/, so bare package imports ("playwright-core", "vitest")
// are resolved from ui/node_modules; this file itself imports only Node's own modules.
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
const uiPackage = fileURLToPath(new URL("../../ui/package.json", import.meta.url));

const resolveFromUi = {
  name: "kestrova-resolve-from-ui",
  enforce: "pre" as const,
  async resolveId(
    this: { resolve(id: string, importer: string, options: object): Promise<unknown> },
    id: string,
    importer: string | undefined,
    options: object,
  ) {
    if (!importer?.startsWith(here) || !/^(@[\w.-]+\/)?[\w.-]+(\/.*)?$/.test(id)) return null;
    return this.resolve(id, uiPackage, { ...options, skipSelf: true });
  },
};

export default {
  plugins: [resolveFromUi],
  test: {
    root: here,
    include: ["**/*.test.ts"],
    environment: "node",
    // Each file drives one browser and one harness; files run one after another.
    fileParallelism: false,
    // Room for a loaded one-core machine, where the browser, the harness and the test share the
    // core: the waits inside a test (30 s each) give up well before the test does, naming the
    // state they waited for.
    testTimeout: 180_000,
    hookTimeout: 180_000,
    expect: { poll: { timeout: 30_000 } },
  },
};
