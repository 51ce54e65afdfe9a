/**
 * Shared steps of the settings and update end-to-end tests: the build's update address and
 * version, the page's requests for the update manifest answered from a loopback server, and the
 * rows of the settings cards.
 */
import { readFileSync } from "node:fs";
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { REPO_ROOT, type App } from "./fixture";
import type { WebServer } from "./home-support";

const settings = JSON.parse(readFileSync(join(REPO_ROOT, "src", "config", "settings.json"), "utf8")) as {
  version: string;
  updater: { endpoint: string };
};

export const APP_VERSION = settings.version;
export const LATEST_JSON_URL = settings.updater.endpoint;

export interface ManifestRoute {
  // How often the page asked for the manifest.
  requests: number;
}

/**
 * Answers the page's requests for the update manifest with the server's "/latest.json", the way
 * the download host would answer a page of another origin.
 */
export async function routeManifest(app: App, web: WebServer): Promise<ManifestRoute> {
  const seen: ManifestRoute = { requests: 0 };
  await app.page.route(LATEST_JSON_URL, async (route) => {
    seen.requests += 1;
    const response = await route.fetch({ url: `${web.url}/latest.json` });
    await route.fulfill({ response, headers: { ...response.headers(), "access-control-allow-origin": "*" } });
  });
  return seen;
}

/** The row of a settings card by its label. */
export function settingsRow(app: App, card: "presentation-server-card" | "about-card", label: string): Locator {
  return app.page
    .locator(`[data-slot=${card}] [data-slot=settings-row]`)
    .filter({ has: app.page.getByText(label, { exact: true }) });
}

export const banner = (app: App) => app.page.locator("[data-slot=update-banner]");
