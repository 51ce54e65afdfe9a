// The skill installer view over the real backend: the cards follow the agents' files in the home
// folder and the published manifest, the panel checks once and again only on Refresh, and the
// snippets copy their exact text.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchApp, type App } from "./fixture";
import {
  card,
  cardView,
  freshHome,
  installClaudePlugin,
  installSkill,
  linkSkill,
  manifestEnv,
  publishManifest,
  refreshControl,
  removeClaudePlugin,
  removeHome,
  showView,
  type Publisher,
} from "./installer-support";

const S1 = "Refresh the kestrova marketplace and update the plugin to the latest version";
const S2 = "claude plugin marketplace update kestrova\nclaude plugin update kestrova@kestrova";
const S3 = "curl -sSL https://raw.githubusercontent.com/kestrova-app/kestrova/main/remote-install.sh | bash";
const CLAUDE_INSTRUCTIONS = [
  "Install the kestrova plugin from kestrova-app/kestrova",
  "claude plugin marketplace add kestrova-app/kestrova",
  "claude plugin install kestrova",
];
const SKILLS_INSTRUCTIONS = [
  S3,
  "git clone https://github.com/kestrova-app/kestrova.git\ncd kestrova\n./install.sh",
  "ln -s /path/to/kestrova ~/.gemini/skills/kestrova",
  "ln -s /path/to/kestrova .github/skills/kestrova",
  "ln -s /path/to/kestrova ~/.codex/skills/kestrova",
];
const NOT_INSTALLED = { badge: "Not installed", icon: null, notice: null };

async function openInstaller(app: App): Promise<void> {
  await showView(app, "Skill Installer");
  await app.page.locator("[data-slot=skill-installer]").waitFor();
}

async function refresh(app: App): Promise<void> {
  await refreshControl(app).click();
  await expect.poll(() => refreshControl(app).textContent()).toBe("syncChecking...");
  await expect.poll(() => refreshControl(app).textContent()).toBe("refreshRefresh");
}

describe("a home where the skill is installed later", () => {
  let app: App;
  let home: string;
  let publisher: Publisher;

  beforeAll(async () => {
    publisher = await publishManifest("1.2.0");
    home = await freshHome();
    app = await launchApp({ home, env: manifestEnv(publisher) });
    await openInstaller(app);
  });

  afterAll(async () => {
    await app?.close();
    await publisher?.close();
    if (home) await removeHome(home);
  });

  it("shows the installation instructions while nothing is installed", async () => {
    await expect.poll(() => cardView(app, "claude")).toEqual({ ...NOT_INSTALLED, snippets: CLAUDE_INSTRUCTIONS });
    await expect.poll(() => cardView(app, "skills")).toEqual({ ...NOT_INSTALLED, snippets: SKILLS_INSTRUCTIONS });
  });

  it("checks once for the screen, not again on switching views, and again on Refresh", async () => {
    expect(publisher.requests).toBe(1);
    await installClaudePlugin(home, "1.2.0");
    await installSkill(home, "gemini", "1.1.0");
    await showView(app, "Home");
    await openInstaller(app);
    await expect.poll(async () => (await cardView(app, "claude")).badge).toBe("Not installed");
    expect(publisher.requests).toBe(1);

    await refresh(app);
    expect(publisher.requests).toBe(2);
    const current = { badge: "v1.2.0", icon: "check_circle", notice: null, snippets: [S1, S2] };
    await expect.poll(() => cardView(app, "claude")).toEqual(current);
    await expect.poll(() => app.page.getByText("Plugin is installed and up to date.").count()).toBe(1);
    await expect.poll(() => cardView(app, "skills")).toEqual({
      badge: "v1.1.0 → v1.2.0",
      icon: "update",
      notice: "Update available: v1.1.0 → v1.2.0",
      snippets: [S3, S3],
    });
  });

  it("shows nothing as outdated once the manifest is gone, and the instructions once the plugin is", async () => {
    publisher.version = null;
    await refresh(app);
    const current = { badge: "v1.1.0", icon: "check_circle", notice: null, snippets: [S3] };
    await expect.poll(() => cardView(app, "skills")).toEqual(current);
    await expect.poll(() => app.page.getByText("Skill is installed and up to date.").count()).toBe(1);

    await removeClaudePlugin(home);
    await refresh(app);
    await expect.poll(() => cardView(app, "claude")).toEqual({ ...NOT_INSTALLED, snippets: CLAUDE_INSTRUCTIONS });
    expect(app.console.filter((line) => line.text.startsWith("Failed to check status:"))).toEqual([]);
  });
});

describe("a home with the skill installed before launch", () => {
  let app: App;
  let home: string;
  let publisher: Publisher;

  beforeAll(async () => {
    publisher = await publishManifest("1.2.0");
    home = await freshHome();
    await installClaudePlugin(home, "1.0.0");
    // The first skills folder found decides, even without a manifest of its own.
    await installSkill(home, "gemini", null);
    await linkSkill(home, "codex", "1.2.0");
    app = await launchApp({ home, env: manifestEnv(publisher) });
    await app.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: app.baseUrl });
    await openInstaller(app);
  });

  afterAll(async () => {
    await app?.close();
    await publisher?.close();
    if (home) await removeHome(home);
  });

  const clipboard = () => app.page.evaluate(() => navigator.clipboard.readText());
  const snippet = (text: string) =>
    app.page.locator("[data-slot=copy-snippet]").filter({ has: app.page.getByText(text, { exact: true }) }).first();

  it("shows the cards as the files say from the first check", async () => {
    await expect.poll(() => cardView(app, "claude")).toEqual({
      badge: "v1.0.0 → v1.2.0",
      icon: "update",
      notice: "Update available: v1.0.0 → v1.2.0",
      snippets: [S1, S2, S1, S2],
    });
    await expect.poll(() => cardView(app, "skills")).toEqual({ badge: "", icon: "check_circle", notice: null, snippets: [S3] });
  });

  it("copies a snippet's exact text on a click and shows Copied! for a moment", async () => {
    const box = snippet(S3);
    await box.click();
    await expect.poll(clipboard).toBe(S3);
    await box.getByText("Copied!").waitFor();
    await box.getByText("Copied!").waitFor({ state: "detached" });
  });

  it("copies the lines of a command through the hover button", async () => {
    const box = card(app, "claude").locator("[data-slot=copy-snippet]").nth(1);
    await app.page.evaluate(() => navigator.clipboard.writeText("something else"));
    await box.hover();
    await box.getByTitle("Copy to clipboard").click();
    await expect.poll(clipboard).toBe(S2);
    await box.getByText("Copied!").waitFor();
  });
});
