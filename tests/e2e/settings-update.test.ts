// The settings view and the update check end to end: the cards, the shell's check answering that
// no newer version exists, and its failure, after which the page reads the published manifest
// itself, the About card offers the version found there and the home view's banner names it.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, launchApp, type App } from "./fixture";
import { serveWeb, showView, skipGuide, type WebServer } from "./home-support";
import { APP_VERSION, banner, LATEST_JSON_URL, routeManifest, settingsRow, type ManifestRoute } from "./settings-support";

const CHECK_FAILED = "The shell's update check failed, trying the update manifest directly:";

const welcome = (app: App) => app.page.getByRole("heading", { name: "Welcome to Kestrova" });
const failure = (app: App) => app.page.locator("[data-slot=update-failure]");

describe("the shell's updater knows no newer version", () => {
  let app: App;
  let web: WebServer;
  let manifest: ManifestRoute;

  beforeAll(async () => {
    web = await serveWeb({ "/latest.json": { type: "application/json", body: '{"version":"0.9.4"}' } });
    app = await launchApp();
    await skipGuide(app);
    manifest = await routeManifest(app, web);
  });

  afterAll(async () => {
    await app?.close();
    await web?.close();
  });

  it("shows the cards with the default port, the version and the skill repository", async () => {
    await showView(app, "Settings");
    const cards = app.page.locator("[data-slot=settings-view] > *");
    await expect.poll(() => cards.evaluateAll((all) => all.map((card) => card.getAttribute("data-slot")))).toEqual([
      "watched-folders-card",
      "presentation-server-card",
      "about-card",
    ]);
    await expect.poll(() => settingsRow(app, "presentation-server-card", "Port").innerText()).toMatch(/^Port\s+9527 \(default\)$/);
    await expect.poll(() => app.page.locator("[data-slot=app-version]").innerText()).toBe(APP_VERSION);
    await expect.poll(() => settingsRow(app, "about-card", "Skill Repo").innerText()).toMatch(/^Skill Repo\s+github\.com\/\S+$/);
  });

  it("Check for Updates ends at Up to date without reading the manifest, and the home view shows no banner", async () => {
    await app.page.getByRole("button", { name: "Check for Updates" }).click();
    await app.page.getByText("Up to date", { exact: true }).waitFor();
    await showView(app, "Home");
    await welcome(app).waitFor();
    // The banner asks the shell when the home view opens, together with the list's own question,
    // whose rows show once answered. The shell answers its plugin calls in order, so once a later
    // one is answered the banner has its answer too, and a banner it brought would be on the page.
    await app.page.locator("[data-slot=file-row]").first().waitFor();
    expect((await app.invoke("plugin:app|version")).value).toBe(APP_VERSION);
    await caughtUp(app.page);
    expect(await banner(app).count()).toBe(0);
    expect(manifest.requests).toBe(0);
    // Every visit of the settings view starts again.
    await showView(app, "Settings");
    await app.page.getByRole("button", { name: "Check for Updates" }).waitFor();
  });
});

describe("the shell's update check fails", () => {
  let app: App;
  let web: WebServer;
  let manifest: ManifestRoute;

  beforeAll(async () => {
    web = await serveWeb({ "/latest.json": { type: "application/json", body: '{"version":"0.9.4","notes":"x"}' } });
    app = await launchApp({ env: { KESTROVA_HARNESS_UPDATE_CHECK_ERROR: "Failed to fetch the update manifest: offline" } });
    await skipGuide(app);
    manifest = await routeManifest(app, web);
    // Again, now that the manifest is answered: the banner checks once when the home view opens.
    await app.open("/");
  });

  afterAll(async () => {
    await app?.close();
    await web?.close();
  });

  it("the banner names the manifest's version; Later hides it until the home view opens again", async () => {
    await expect.poll(() => banner(app).innerText()).toMatch(/Version 0\.9\.4 is available/);
    expect(manifest.requests).toBe(1);
    await expect.poll(() => app.console).toContainEqual({
      type: "warning",
      text: `${CHECK_FAILED} Failed to fetch the update manifest: offline`,
    });
    await app.page.getByRole("button", { name: "Later" }).click();
    await expect.poll(() => banner(app).count()).toBe(0);

    await showView(app, "Slides");
    await showView(app, "Home");
    await banner(app).waitFor();
    expect(manifest.requests).toBe(2);
    await app.page.getByRole("button", { name: "Update Now" }).click();
    await app.page.getByRole("heading", { name: "Settings", exact: true }).waitFor();
  });

  it("Check for Updates offers the manifest's version, which the shell cannot install", async () => {
    await app.page.getByRole("button", { name: "Check for Updates" }).click();
    await app.page.getByRole("button", { name: "Update to 0.9.4" }).click();
    await app.page.getByRole("button", { name: "Check for Updates" }).waitFor();
    await expect.poll(() => app.console.some((line) => line.type === "error" && line.text.startsWith("Update failed:"))).toBe(true);
    // The reason stays beside the control.
    await expect
      .poll(() => failure(app).innerText())
      .toBe("Update failed: This version was found only in the published manifest; the updater cannot install it");
  });
});

describe("with no network, neither the shell's check nor the manifest answers", () => {
  let app: App;

  beforeAll(async () => {
    app = await launchApp({
      env: { KESTROVA_HARNESS_UPDATE_CHECK_ERROR: "Failed to check for updates: Could not resolve host" },
    });
    await skipGuide(app);
    await app.page.route(LATEST_JSON_URL, (route) => route.abort("internetdisconnected"));
  });

  afterAll(async () => {
    await app?.close();
  });

  it("Check for Updates comes back with one line saying that the check failed, until the view is left", async () => {
    await showView(app, "Settings");
    await app.page.getByRole("button", { name: "Check for Updates" }).click();
    await expect.poll(() => failure(app).innerText()).toMatch(/^Update check failed: \S/);
    await app.page.getByRole("button", { name: "Check for Updates" }).waitFor();
    // Both checks have answered and the page has run on: still one line.
    await caughtUp(app.page);
    await expect.poll(() => failure(app).count()).toBe(1);

    await showView(app, "Home");
    await welcome(app).waitFor();
    await showView(app, "Settings");
    await app.page.getByRole("button", { name: "Check for Updates" }).waitFor();
    await expect.poll(() => failure(app).count()).toBe(0);
  });
});
