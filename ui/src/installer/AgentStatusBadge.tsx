import { mergeClassNames } from "../controls/mergeClassNames";
import { isSkillOutdated, versionChip, type AgentInstallInfo } from "./skillStatus";

export interface AgentStatusBadgeProps {
  // None until the first status has arrived.
  info: AgentInstallInfo | null;
  latestVersion: string | null;
}

// A family's installation at a glance: its version, and whether an update is published.
export function AgentStatusBadge({ info, latestVersion }: AgentStatusBadgeProps) {
  if (info === null) return null;
  if (!info.installed) {
    return (
      <span data-slot="agent-status" className="text-xs text-(--text-muted)">
        Not installed
      </span>
    );
  }
  const outdated = isSkillOutdated(info, latestVersion);
  const chip = versionChip(info, latestVersion);
  return (
    <span data-slot="agent-status" className="flex items-center gap-1.5">
      {chip !== null && (
        <span
          data-slot="version-chip"
          className={mergeClassNames(
            "rounded-[10px] px-2 py-0.5 font-mono text-[10px]",
            outdated ? "bg-amber-500/10 text-amber-400" : "bg-green-500/10 text-green-400",
          )}
        >
          {chip}
        </span>
      )}
      <span
        aria-hidden="true"
        className={mergeClassNames("material-icons text-[16px]", outdated ? "text-amber-400" : "text-green-500")}
      >
        {outdated ? "update" : "check_circle"}
      </span>
    </span>
  );
}
