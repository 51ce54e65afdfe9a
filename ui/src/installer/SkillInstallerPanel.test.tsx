import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostBridge, setBridge } from "../shell/bridge";
import { deferred, installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { SkillInstallerPanel } from "./SkillInstallerPanel";
import { SNIPPETS, type InstallStatus } from "./skillStatus";

let bridge: FakeBridge;
let consoleError: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  bridge = installFakeBridge();
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setBridge(hostBridge);
});

const S1 = SNIPPETS.askClaudeUpdate;
const S2 = SNIPPETS.terminalUpdate;
const S3 = SNIPPETS.remoteInstall;
const CLAUDE_INSTRUCTIONS = [SNIPPETS.askClaudeInstall, SNIPPETS.marketplaceAdd, SNIPPETS.pluginInstall];
const SKILLS_INSTRUCTIONS = [S3, SNIPPETS.cloneInstall, ...SNIPPETS.symlinks.map((link) => link.text)];

const status = (claude: string | null | false, skills: string | null | false): InstallStatus => ({
  claude_code: claude === false ? { installed: false, version: null } : { installed: true, version: claude },
  agent_skills: skills === false ? { installed: false, version: null } : { installed: true, version: skills },
});

type Answer = Parameters<FakeBridge["answer"]>[1];

function answer(skillStatus: InstallStatus | Answer, latest: string | Answer) {
  bridge.answer("get_skill_status", typeof skillStatus === "function" ? skillStatus : () => skillStatus);
  bridge.answer("get_latest_version", typeof latest === "function" ? latest : () => latest);
}

async function mount() {
  render(<SkillInstallerPanel />);
  await act(async () => {});
}

const card = (family: "claude" | "skills") =>
  document.querySelector<HTMLElement>(`[data-slot=${family === "claude" ? "claude-code" : "agent-skills"}-card]`)!;
const snippets = (element: HTMLElement) =>
  [...element.querySelectorAll("[data-slot=copy-snippet] pre")].map((pre) => pre.textContent);
const badge = (family: "claude" | "skills") =>
  card(family).querySelector("[data-slot=agent-status]")?.textContent ?? null;
const notice = (family: "claude" | "skills") =>
  card(family).querySelector("[data-slot=update-notice] p")?.textContent ?? null;
const refreshControl = () => screen.getByRole("button", { name: /Refresh|Checking\.\.\./ });

describe("SkillInstallerPanel", () => {
  it("shows both cards' instructions without badges before the first status", async () => {
    const pending = deferred<InstallStatus>();
    answer(() => pending.promise, "1.2.0");
    await mount();
    expect(snippets(card("claude"))).toEqual(CLAUDE_INSTRUCTIONS);
    expect(snippets(card("skills"))).toEqual(SKILLS_INSTRUCTIONS);
    expect(badge("claude")).toBeNull();
    expect(badge("skills")).toBeNull();
    expect(card("claude").textContent).toContain("After installing, restart Claude Code to activate the plugin.");
    expect(card("skills").textContent).toContain("Restart your agent after installing to activate the skill.");
    expect(bridge.calls.map((call) => call.command).sort()).toEqual(["get_latest_version", "get_skill_status"]);
  });

  it("writes the hint and the row as one sentence each, and links the repository", async () => {
    answer(status(false, false), "1.2.0");
    await mount();
    expect(document.querySelector("[data-slot=installer-hint]")!.textContent).toBe(
      "auto_awesomeYour agent can handle this. If you get stuck, just ask — " +
        '"Install the kestrova skill for me" or "Update kestrova to the latest version".',
    );
    const link = screen.getByRole("link", { name: /GitHub/ });
    expect([link.getAttribute("href"), link.getAttribute("target"), link.getAttribute("rel")]).toEqual([
      "https://github.com/kestrova-app/kestrova",
      "_blank",
      "noreferrer",
    ]);
  });

  it.each([
    {
      name: "both outdated",
      given: status("1.2.0", "1.3.0"),
      latest: "1.10.0",
      claude: {
        badge: "v1.2.0 → v1.10.0update",
        notice: "updateUpdate available: v1.2.0 → v1.10.0",
        snippets: [S1, S2, S1, S2],
      },
      skills: {
        badge: "v1.3.0 → v1.10.0update",
        notice: "updateUpdate available: v1.3.0 → v1.10.0",
        snippets: [S3, S3],
      },
    },
    {
      name: "both up to date",
      given: status("1.2.0", "1.2.0"),
      latest: "1.2.0",
      claude: { badge: "v1.2.0check_circle", notice: null, snippets: [S1, S2] },
      skills: { badge: "v1.2.0check_circle", notice: null, snippets: [S3] },
    },
    {
      name: "installed without versions",
      given: status(null, ""),
      latest: "1.2.0",
      claude: { badge: "check_circle", notice: null, snippets: [S1, S2] },
      skills: { badge: "check_circle", notice: null, snippets: [S3] },
    },
    {
      name: "neither installed",
      given: status(false, false),
      latest: "1.2.0",
      claude: { badge: "Not installed", notice: null, snippets: CLAUDE_INSTRUCTIONS },
      skills: { badge: "Not installed", notice: null, snippets: SKILLS_INSTRUCTIONS },
    },
  ])("$name", async ({ given, latest, claude, skills }) => {
    answer(given, latest);
    await mount();
    for (const [family, expected] of [["claude", claude], ["skills", skills]] as const) {
      expect(badge(family)).toBe(expected.badge);
      expect(notice(family)).toBe(expected.notice);
      expect(snippets(card(family))).toEqual(expected.snippets);
    }
    const upToDate = (text: string) => screen.queryAllByText(text).length;
    const current = claude.notice === null && claude.badge !== "Not installed";
    expect(upToDate("Plugin is installed and up to date.")).toBe(current ? 1 : 0);
    expect(upToDate("Skill is installed and up to date.")).toBe(current ? 1 : 0);
  });

  it("continues the update notice with the first steps inside its box", async () => {
    answer(status("1.2.0", "1.2.0"), "2.0.0");
    await mount();
    const claudeNotice = card("claude").querySelector<HTMLElement>("[data-slot=update-notice]")!;
    expect(snippets(claudeNotice)).toEqual([S1, S2]);
    expect(claudeNotice.textContent).toContain("Option 1 — Ask Claude Code:");
    const skillsNotice = card("skills").querySelector<HTMLElement>("[data-slot=update-notice]")!;
    expect(skillsNotice.textContent).toContain("Run the install command again to update:");
    expect(snippets(skillsNotice)).toEqual([S3]);
    expect(card("skills").textContent).toContain("Run the same install command again:");
  });

  it("keeps the instructions and logs when the status fails on mount", async () => {
    answer(rejectWith("Could not determine home directory"), "1.2.0");
    await mount();
    expect(consoleError).toHaveBeenCalledWith("Failed to check status:", "Could not determine home directory");
    expect(snippets(card("claude"))).toEqual(CLAUDE_INSTRUCTIONS);
    expect(badge("claude")).toBeNull();
  });

  it("shows nothing as outdated without a published version, and logs nothing for it", async () => {
    answer(status("1.2.0", "1.3.0"), rejectWith("Failed to check for updates: offline"));
    await mount();
    expect(badge("claude")).toBe("v1.2.0check_circle");
    expect(badge("skills")).toBe("v1.3.0check_circle");
    expect(screen.getByText("Plugin is installed and up to date.")).toBeTruthy();
    expect(consoleError).not.toHaveBeenCalled();
  });

  it("shows each first answer as it arrives", async () => {
    const latest = deferred<string>();
    answer(status("1.2.0", false), () => latest.promise);
    await mount();
    expect(badge("claude")).toBe("v1.2.0check_circle");
    await act(async () => latest.resolve("1.3.0"));
    expect(badge("claude")).toBe("v1.2.0 → v1.3.0update");
  });
});

describe("refreshSkillStatus", () => {
  async function mountWithFakeTimers(given: InstallStatus, latest: string) {
    vi.useFakeTimers();
    answer(given, latest);
    await mount();
  }

  const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

  it("shows Checking... until 600 ms after both answers, then the new status", async () => {
    await mountWithFakeTimers(status(false, false), "1.2.0");
    const skills = deferred<InstallStatus>();
    const latest = deferred<string>();
    answer(() => skills.promise, () => latest.promise);
    fireEvent.click(refreshControl());
    expect(refreshControl().textContent).toBe("syncChecking...");
    expect(refreshControl().querySelector(".animate-spin")).not.toBeNull();

    await act(async () => skills.resolve(status("1.0.0", "1.2.0")));
    // The status waits for the version: both arrive in one update.
    expect(badge("claude")).toBe("Not installed");
    await advance(1000);
    expect(refreshControl().textContent).toBe("syncChecking...");

    await act(async () => latest.resolve("1.2.0"));
    expect(badge("claude")).toBe("v1.0.0 → v1.2.0update");
    expect(badge("skills")).toBe("v1.2.0check_circle");
    await advance(599);
    expect(refreshControl().textContent).toBe("syncChecking...");
    await advance(1);
    expect(refreshControl().textContent).toBe("refreshRefresh");
  });

  it("drops the published version when its call fails on refresh", async () => {
    await mountWithFakeTimers(status("1.0.0", "1.0.0"), "1.2.0");
    expect(notice("claude")).not.toBeNull();
    answer(status("1.0.0", "1.0.0"), rejectWith("Failed to check for updates: offline"));
    fireEvent.click(refreshControl());
    await advance(0);
    expect(badge("claude")).toBe("v1.0.0check_circle");
    expect(notice("claude")).toBeNull();
    expect(notice("skills")).toBeNull();
    await advance(600);
    expect(refreshControl().textContent).toBe("refreshRefresh");
  });

  it("ends at once when the status fails, keeping what it showed", async () => {
    await mountWithFakeTimers(status("1.0.0", false), "1.2.0");
    const latest = deferred<string>();
    answer(rejectWith("Could not determine home directory"), () => latest.promise);
    fireEvent.click(refreshControl());
    await advance(600);
    expect(consoleError).toHaveBeenCalledWith("Failed to check status:", "Could not determine home directory");
    expect(refreshControl().textContent).toBe("refreshRefresh");
    await act(async () => latest.resolve("9.9.9"));
    expect(badge("claude")).toBe("v1.0.0 → v1.2.0update");
  });
});
