import { describe, expect, it } from "vitest";
import { cardState, isSkillOutdated, SNIPPETS, versionChip, type AgentInstallInfo } from "./skillStatus";

const installed = (version: string | null): AgentInstallInfo => ({ installed: true, version });
const absent: AgentInstallInfo = { installed: false, version: null };

describe("isSkillOutdated", () => {
  it.each([
    ["no status yet", null, "1.2.0", false],
    ["not installed", absent, "1.2.0", false],
    ["not installed, yet a stray version", { installed: false, version: "1.0.0" }, "1.2.0", false],
    ["installed without a version", installed(null), "1.2.0", false],
    ["installed with an empty version", installed(""), "1.2.0", false],
    ["no published version", installed("1.2.0"), null, false],
    ["an empty published version", installed("1.2.0"), "", false],
    ["the same version", installed("1.2.0"), "1.2.0", false],
    ["an older version, shorter text", installed("1.2.0"), "1.10.0", true],
    ["a newer version than published", installed("1.3.0"), "1.2.0", true],
    ["the same version written with a v", installed("v1.2.0"), "1.2.0", true],
  ] as const)("%s → %s", (_, info, latest, outdated) => {
    expect(isSkillOutdated(info, latest)).toBe(outdated);
  });
});

describe("cardState and versionChip", () => {
  it.each([
    [null, "1.2.0", "instructions", undefined],
    [absent, "1.2.0", "instructions", undefined],
    [installed("1.2.0"), "1.10.0", "outdated", "v1.2.0 → v1.10.0"],
    [installed("1.2.0"), "1.2.0", "current", "v1.2.0"],
    [installed("1.2.0"), null, "current", "v1.2.0"],
    [installed(null), "1.2.0", "current", null],
    [installed(""), "1.2.0", "current", null],
  ] as const)("%j with latest %s is %s", (info, latest, state, chip) => {
    expect(cardState(info, latest)).toBe(state);
    if (info?.installed) expect(versionChip(info, latest)).toBe(chip);
  });
});

describe("SNIPPETS", () => {
  it("builds the repository's addresses from the build settings", () => {
    expect(SNIPPETS.askClaudeInstall).toBe("Install the kestrova plugin from kestrova-app/kestrova");
    expect(SNIPPETS.marketplaceAdd).toBe("claude plugin marketplace add kestrova-app/kestrova");
    expect(SNIPPETS.remoteInstall).toBe(
      "curl -sSL https://raw.githubusercontent.com/kestrova-app/kestrova/main/remote-install.sh | bash",
    );
    expect(SNIPPETS.cloneInstall).toBe(
      "git clone https://github.com/kestrova-app/kestrova.git\ncd kestrova\n./install.sh",
    );
  });
});
