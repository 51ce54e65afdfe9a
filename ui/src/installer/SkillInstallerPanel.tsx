import { useEffect, useRef, useState, type ReactNode } from "react";
import { SKILL_REPO_URL } from "../config/settings";
import { mergeClassNames } from "../controls/mergeClassNames";
import { invoke } from "../shell/invoke";
import { AgentStatusBadge } from "./AgentStatusBadge";
import { CopySnippet } from "./CopySnippet";
import { cardState, SNIPPETS, type AgentInstallInfo, type InstallStatus } from "./skillStatus";

// How long "Checking..." stays after both answers, so a quick refresh is still seen.
const REFRESH_SETTLE_MS = 600;

interface Checked {
  status: InstallStatus | null;
  latestVersion: string | null;
}

const fetchStatus = () => invoke<InstallStatus>("get_skill_status");
const fetchLatestVersion = () => invoke<string>("get_latest_version");

function Icon({ name, className }: { name: string; className?: string }) {
  return (
    <span aria-hidden="true" className={mergeClassNames("material-icons", className)}>
      {name}
    </span>
  );
}

function Heading({ children }: { children: string }) {
  return <h4 className="text-[11px] font-semibold text-(--text-secondary)">{children}</h4>;
}

function Explanation({ children }: { children: string }) {
  return <p className="text-[11px] text-(--text-muted)">{children}</p>;
}

function Footnote({ children }: { children: string }) {
  return <p className="text-[10px] text-(--text-muted)">{children}</p>;
}

function UpToDate({ children }: { children: string }) {
  return <p className="text-xs text-green-400">{children}</p>;
}

function Steps({ children }: { children: ReactNode }) {
  return <div className="flex flex-col gap-2">{children}</div>;
}

// The amber box that opens an outdated card; the card's first update steps continue inside it.
interface UpdateNoticeProps {
  info: AgentInstallInfo;
  latestVersion: string | null;
  children: ReactNode;
}

function UpdateNotice({ info, latestVersion, children }: UpdateNoticeProps) {
  return (
    <div
      data-slot="update-notice"
      className="flex flex-col gap-2 rounded-(--radius) border border-amber-500/20 bg-amber-500/10 p-3"
    >
      <p className="flex items-center gap-1.5 text-xs font-semibold text-amber-400">
        <Icon name="update" className="text-[16px]" />
        <span>
          Update available: v{info.version} → v{latestVersion}
        </span>
      </p>
      {children}
    </div>
  );
}

interface AgentCardProps {
  slot: string;
  icon: string;
  title: string;
  info: AgentInstallInfo | null;
  latestVersion: string | null;
  children: ReactNode;
}

function AgentCard({ slot, icon, title, info, latestVersion, children }: AgentCardProps) {
  return (
    <section data-slot={slot} className="card-panel p-5">
      <div className="mb-4 flex items-center gap-2">
        <Icon name={icon} className="text-[18px] text-(--brand)" />
        <h3 className="text-sm font-bold text-(--text-primary)">{title}</h3>
        <span className="ml-auto">
          <AgentStatusBadge info={info} latestVersion={latestVersion} />
        </span>
      </div>
      <div className="flex flex-col gap-4">{children}</div>
    </section>
  );
}

function ClaudeUpdateSteps() {
  return (
    <>
      <Explanation>Option 1 — Ask Claude Code:</Explanation>
      <CopySnippet text={SNIPPETS.askClaudeUpdate} italic />
      <Explanation>Option 2 — Run in terminal:</Explanation>
      <CopySnippet text={SNIPPETS.terminalUpdate} />
    </>
  );
}

function ClaudeUpdateBlock() {
  return (
    <Steps>
      <Heading>How to update</Heading>
      <ClaudeUpdateSteps />
    </Steps>
  );
}

function ClaudeCodeCard({ info, latestVersion }: { info: AgentInstallInfo | null; latestVersion: string | null }) {
  const state = cardState(info, latestVersion);
  return (
    <AgentCard slot="claude-code-card" icon="terminal" title="Claude Code" info={info} latestVersion={latestVersion}>
      {state === "outdated" && (
        <>
          <UpdateNotice info={info!} latestVersion={latestVersion}>
            <ClaudeUpdateSteps />
          </UpdateNotice>
          <ClaudeUpdateBlock />
        </>
      )}
      {state === "current" && (
        <>
          <UpToDate>Plugin is installed and up to date.</UpToDate>
          <ClaudeUpdateBlock />
        </>
      )}
      {state === "instructions" && (
        <>
          <Steps>
            <Heading>Option 1 — Ask Claude Code (easiest)</Heading>
            <Explanation>Just tell Claude Code in natural language:</Explanation>
            <CopySnippet text={SNIPPETS.askClaudeInstall} italic />
          </Steps>
          <Steps>
            <Heading>Option 2 — Run commands in terminal</Heading>
            <Explanation>Step 1: Add the marketplace</Explanation>
            <CopySnippet text={SNIPPETS.marketplaceAdd} />
            <Explanation>Step 2: Install the plugin</Explanation>
            <CopySnippet text={SNIPPETS.pluginInstall} />
          </Steps>
          <Footnote>After installing, restart Claude Code to activate the plugin.</Footnote>
        </>
      )}
    </AgentCard>
  );
}

function SkillsUpdateBlock() {
  return (
    <Steps>
      <Heading>How to update</Heading>
      <Explanation>Run the same install command again:</Explanation>
      <CopySnippet text={SNIPPETS.remoteInstall} />
    </Steps>
  );
}

function SkillsFolderCard({ info, latestVersion }: { info: AgentInstallInfo | null; latestVersion: string | null }) {
  const state = cardState(info, latestVersion);
  return (
    <AgentCard
      slot="agent-skills-card"
      icon="extension"
      title="Gemini CLI / Copilot / Codex"
      info={info}
      latestVersion={latestVersion}
    >
      {state === "outdated" && (
        <>
          <UpdateNotice info={info!} latestVersion={latestVersion}>
            <Explanation>Run the install command again to update:</Explanation>
            <CopySnippet text={SNIPPETS.remoteInstall} />
          </UpdateNotice>
          <SkillsUpdateBlock />
        </>
      )}
      {state === "current" && (
        <>
          <UpToDate>Skill is installed and up to date.</UpToDate>
          <SkillsUpdateBlock />
        </>
      )}
      {state === "instructions" && (
        <>
          <Steps>
            <Heading>Option 1 — One-line install (easiest)</Heading>
            <Explanation>Run in your terminal — detects your agents and sets up everything:</Explanation>
            <CopySnippet text={SNIPPETS.remoteInstall} />
          </Steps>
          <Steps>
            <Heading>Option 2 — Clone and install</Heading>
            <CopySnippet text={SNIPPETS.cloneInstall} />
            <Footnote>Interactive installer — choose user-level or project-level scope.</Footnote>
          </Steps>
          <Steps>
            <Heading>Option 3 — Manual symlink</Heading>
            {SNIPPETS.symlinks.map(({ label, text }) => (
              <div key={label} className="flex flex-col gap-1">
                <span className="text-[10px] text-(--text-muted)">{label}</span>
                <CopySnippet text={text} />
              </div>
            ))}
          </Steps>
          <Footnote>Restart your agent after installing to activate the skill.</Footnote>
        </>
      )}
    </AgentCard>
  );
}

function HintBox() {
  return (
    <div
      data-slot="installer-hint"
      className="flex items-start gap-3 rounded-xl border border-(--brand)/20 bg-(--brand)/5 px-4 py-3"
    >
      <Icon name="auto_awesome" className="text-[18px] text-(--brand)" />
      <p className="text-xs leading-relaxed text-(--text-secondary)">
        <strong className="font-bold text-(--text-primary)">Your agent can handle this.</strong> If you get stuck,
        just ask — "<em>Install the kestrova skill for me</em>" or "<em>Update kestrova to the latest version</em>".
      </p>
    </div>
  );
}

// The agent skill's installation for each family of agents, with the commands that install or
// update it. The home screen keeps the panel mounted while another view shows, so it checks once
// on mount and then only when asked.
export function SkillInstallerPanel() {
  const [checked, setChecked] = useState<Checked>({ status: null, latestVersion: null });
  const [refreshing, setRefreshing] = useState(false);
  const settleTimers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    // Each answer is shown as soon as it comes.
    fetchStatus().then(
      (status) => setChecked((current) => ({ ...current, status })),
      (error: unknown) => console.error("Failed to check status:", error),
    );
    fetchLatestVersion().then(
      (latestVersion) => setChecked((current) => ({ ...current, latestVersion })),
      () => {},
    );
    const timers = settleTimers.current;
    return () => timers.forEach(clearTimeout);
  }, []);

  const refreshSkillStatus = async () => {
    setRefreshing(true);
    const latest = fetchLatestVersion().then(
      (version) => version,
      () => null,
    );
    try {
      // A failed status ends the refresh at once, whatever the version call still does.
      const [status, latestVersion] = await Promise.all([fetchStatus(), latest]);
      setChecked({ status, latestVersion });
    } catch (error) {
      console.error("Failed to check status:", error);
    }
    const settle = setTimeout(() => {
      settleTimers.current.delete(settle);
      setRefreshing(false);
    }, REFRESH_SETTLE_MS);
    settleTimers.current.add(settle);
  };

  const { status, latestVersion } = checked;
  const control = "flex items-center gap-1 text-(--text-muted) hover:text-(--text-secondary)";
  return (
    <div data-slot="skill-installer" className="flex max-w-xl flex-col gap-4">
      <HintBox />
      <div className="flex items-center justify-between gap-4">
        <p className="text-xs text-(--text-muted)">Install the kestrova skill for your AI agents.</p>
        <div className="flex items-center gap-3 text-[11px]">
          <button
            type="button"
            onClick={() => void refreshSkillStatus()}
            className={mergeClassNames(control, "cursor-pointer")}
          >
            <Icon
              name={refreshing ? "sync" : "refresh"}
              className={mergeClassNames("text-[14px]", refreshing && "animate-spin")}
            />
            {refreshing ? "Checking..." : "Refresh"}
          </button>
          <a href={SKILL_REPO_URL} target="_blank" rel="noreferrer" className={control}>
            GitHub
            <Icon name="open_in_new" className="text-[14px]" />
          </a>
        </div>
      </div>
      <ClaudeCodeCard info={status?.claude_code ?? null} latestVersion={latestVersion} />
      <SkillsFolderCard info={status?.agent_skills ?? null} latestVersion={latestVersion} />
    </div>
  );
}
