/**
 * Shared steps of the skill installer's end-to-end tests: a home folder laid out the way the agents
 * leave it (the plugin registry and its copy of the plugin, the skills folders), a loopback server
 * publishing the skill's manifest, and the panel's cards as the page shows them.
 */
import { mkdir, rm, symlink, writeFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { dirname, join } from "node:path";
import { freshFolder, type App } from "./fixture";

export { showView } from "./home-support";

async function writeJson(path: string, value: unknown): Promise<void> {
  await mkdir(dirname(path), { recursive: true });
  await writeFile(path, JSON.stringify(value, null, 2));
}

/** The plugin manifest of a copy of the skill, or the copy without one when version is null. */
async function writeSkillCopy(folder: string, version: string | null): Promise<void> {
  await mkdir(folder, { recursive: true });
  if (version !== null) await writeJson(join(folder, ".claude-plugin", "plugin.json"), { name: "kestrova", version });
}

/**
 * A home folder with the guide already dismissed. Hand it to `launchApp({home})`; remove it with
 * `removeHome`.
 */
export async function freshHome(): Promise<string> {
  const home = await freshFolder("installer-home");
  await mkdir(join(home, ".kestrova"), { recursive: true });
  await writeFile(join(home, ".kestrova", "onboarding.done"), "");
  return home;
}

export const removeHome = (home: string) => rm(home, { recursive: true, force: true });

/**
 * Claude Code's registry naming the plugin, with a cached copy of it whose manifest says the version
 * (the registry entry itself names no version, so the manifest is where it is read).
 */
export async function installClaudePlugin(home: string, version: string | null): Promise<void> {
  const copy = join(home, ".claude", "plugins", "cache", "kestrova", "kestrova", "current");
  await writeSkillCopy(copy, version);
  await writeJson(join(home, ".claude", "plugins", "installed_plugins.json"), {
    version: 2,
    plugins: {
      "kestrova@kestrova": [{ scope: "user", installPath: copy, installedAt: "2026-03-01T09:30:00.000Z" }],
    },
  });
}

export async function removeClaudePlugin(home: string): Promise<void> {
  await writeJson(join(home, ".claude", "plugins", "installed_plugins.json"), { version: 2, plugins: {} });
}

/** A copy of the skill in the agent's skills folder: "gemini", "codex" or "agents". */
export async function installSkill(home: string, agent: "gemini" | "codex" | "agents", version: string | null) {
  await writeSkillCopy(join(home, `.${agent}`, "skills", "kestrova"), version);
}

/** The skill linked into the agent's skills folder from a clone elsewhere in the home folder. */
export async function linkSkill(home: string, agent: "gemini" | "codex" | "agents", version: string | null) {
  const clone = join(home, "src", "kestrova");
  await writeSkillCopy(clone, version);
  await mkdir(join(home, `.${agent}`, "skills"), { recursive: true });
  await symlink(clone, join(home, `.${agent}`, "skills", "kestrova"));
}

export interface Publisher {
  // The address the harness reads the manifest from (KESTROVA_SKILL_MANIFEST_URL).
  url: string;
  // The published version; null answers 404.
  version: string | null;
  // Number of manifest requests so far.
  requests: number;
  close(): Promise<void>;
}

/** A loopback server publishing the skill's plugin manifest. */
export async function publishManifest(version: string | null): Promise<Publisher> {
  const server: Server = createServer((_, response) => {
    publisher.requests++;
    if (publisher.version === null) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("404: Not Found");
      return;
    }
    response.writeHead(200, { "Content-Type": "text/plain; charset=utf-8" });
    response.end(JSON.stringify({ name: "kestrova", version: publisher.version }));
  });
  await new Promise<void>((ready) => server.listen(0, "127.0.0.1", ready));
  const { port } = server.address() as AddressInfo;
  const publisher: Publisher = {
    url: `http://127.0.0.1:${port}/kestrova-app/kestrova/main/.claude-plugin/plugin.json`,
    version,
    requests: 0,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
  return publisher;
}

export const manifestEnv = (publisher: Publisher) => ({ KESTROVA_SKILL_MANIFEST_URL: publisher.url });

export type Family = "claude" | "skills";

export const card = (app: App, family: Family) =>
  app.page.locator(`[data-slot=${family === "claude" ? "claude-code" : "agent-skills"}-card]`);

export interface CardView {
  // The badge's text without its icon, "" for an icon alone, null without a badge.
  badge: string | null;
  // The badge's icon name, null without one.
  icon: string | null;
  // The update notice's first line, null without a notice.
  notice: string | null;
  snippets: string[];
}

/** What a card shows: its badge, its update notice and its snippets' texts in order. */
export function cardView(app: App, family: Family): Promise<CardView> {
  return card(app, family).evaluate((element) => {
    const badge = element.querySelector("[data-slot=agent-status]");
    const icon = badge?.querySelector(".material-icons") ?? null;
    return {
      badge:
        badge === null
          ? null
          : (badge.querySelector("[data-slot=version-chip]")?.textContent ?? (icon ? "" : badge.textContent)),
      icon: icon?.textContent ?? null,
      notice: element.querySelector("[data-slot=update-notice] p")?.textContent?.replace(/^update/, "") ?? null,
      snippets: [...element.querySelectorAll("[data-slot=copy-snippet] pre")].map((pre) => pre.textContent ?? ""),
    };
  });
}

export const refreshControl = (app: App) =>
  app.page.locator("[data-slot=skill-installer] button", { hasText: /Refresh|Checking\.\.\./ });
