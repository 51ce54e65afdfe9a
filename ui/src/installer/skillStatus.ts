// What the installer panel knows without a DOM: the backend's answer shapes, when a family counts as
// outdated, which form each card takes, and the texts of the snippets the user copies.
import { SKILL_INSTALL_SCRIPT_URL, SKILL_REPO_REF, SKILL_REPO_URL, SKILL_REPOSITORY } from "../config/settings";

/** One family of agents as `get_skill_status` reports it. */
export interface AgentInstallInfo {
  installed: boolean;
  version: string | null;
}

/** The answer of `get_skill_status`. */
export interface InstallStatus {
  claude_code: AgentInstallInfo;
  agent_skills: AgentInstallInfo;
}

/**
 * True when the family has a known version and the published one differs from it. Versions are
 * opaque texts, never ordered: an installed version newer than the published one, or one written
 * differently ("v1.2.0" against "1.2.0"), also counts.
 */
export function isSkillOutdated(info: AgentInstallInfo | null | undefined, latestVersion: string | null): boolean {
  if (!info?.installed || !info.version || !latestVersion) return false;
  return info.version !== latestVersion;
}

/** The three forms of a card: update offered, up to date, or the installation instructions. */
export type CardState = "outdated" | "current" | "instructions";

export function cardState(info: AgentInstallInfo | null | undefined, latestVersion: string | null): CardState {
  if (!info?.installed) return "instructions";
  return isSkillOutdated(info, latestVersion) ? "outdated" : "current";
}

/** What the status badge shows for an installed family: the chip's text (none without a version). */
export function versionChip(info: AgentInstallInfo, latestVersion: string | null): string | null {
  if (!info.version) return null;
  return isSkillOutdated(info, latestVersion) ? `v${info.version} → v${latestVersion}` : `v${info.version}`;
}

/** The texts of the snippets, built once from the build settings. */
export const SNIPPETS = {
  // The Claude Code plugin.
  askClaudeInstall: `Install the kestrova plugin from ${SKILL_REPO_REF}`,
  marketplaceAdd: `claude plugin marketplace add ${SKILL_REPO_REF}`,
  pluginInstall: "claude plugin install kestrova",
  askClaudeUpdate: "Refresh the kestrova marketplace and update the plugin to the latest version",
  terminalUpdate: "claude plugin marketplace update kestrova\nclaude plugin update kestrova@kestrova",
  // The skills-folder agents.
  remoteInstall: `curl -sSL ${SKILL_INSTALL_SCRIPT_URL} | bash`,
  cloneInstall: `git clone ${SKILL_REPO_URL}.git\ncd ${SKILL_REPOSITORY.name}\n./install.sh`,
  symlinks: [
    { label: "Gemini CLI", text: "ln -s /path/to/kestrova ~/.gemini/skills/kestrova" },
    { label: "GitHub Copilot", text: "ln -s /path/to/kestrova .github/skills/kestrova" },
    { label: "OpenAI Codex", text: "ln -s /path/to/kestrova ~/.codex/skills/kestrova" },
  ],
} as const;
