import { useEffect, useState } from "react";
import { SKILL_REPO_URL } from "../config/settings";
import { getVersion } from "../shell/plugins";
import { SettingsCard, SettingsRow } from "./SettingsCard";
import { updateSources } from "./updateSources";
import { initialUpdateState, UpdateController, type UpdateState } from "./updateStatus";

const linkButton = "cursor-pointer font-sans text-xs whitespace-nowrap text-(--brand) transition-colors hover:text-(--brand-hover)";

// The application's version with the update control, and the agent skill's repository.
export function AboutCard() {
  const [version, setVersion] = useState("");
  const [update, setUpdate] = useState<UpdateState>(initialUpdateState);
  const [controller] = useState(() => new UpdateController(updateSources, setUpdate));

  useEffect(() => {
    getVersion().then(setVersion, () => {});
  }, []);

  return (
    <SettingsCard title="About" slot="about-card">
      <SettingsRow label="Version">
        <span data-slot="app-version">{version}</span>
        <UpdateControl state={update} controller={controller} />
      </SettingsRow>
      {update.failure !== null && (
        <p
          data-slot="update-failure"
          role="alert"
          title={update.failure}
          className="-mt-1 truncate pb-2 text-right text-xs text-red-400"
        >
          {update.failure}
        </p>
      )}
      <SettingsRow label="Skill Repo" className="border-t border-(--bg-border)">
        <span className="truncate text-purple-400">{SKILL_REPO_URL.replace(/^[a-z][a-z\d+.-]*:\/\//i, "")}</span>
      </SettingsRow>
    </SettingsCard>
  );
}

function UpdateControl({ state, controller }: { state: UpdateState; controller: UpdateController }) {
  switch (state.status) {
    case "idle":
      return (
        <button type="button" className={linkButton} onClick={() => void controller.checkForUpdates()}>
          Check for Updates
        </button>
      );
    case "checking":
      return <span className="font-sans text-xs text-(--text-muted)">Checking...</span>;
    case "up-to-date":
      return <span className="font-sans text-xs text-green-500">Up to date</span>;
    case "available":
      return (
        <button type="button" className={linkButton} onClick={() => void controller.installUpdate()}>
          {`Update to ${state.update?.version ?? ""}`}
        </button>
      );
    case "downloading":
      return (
        <span className="font-sans text-xs text-(--text-muted) tabular-nums">{`Downloading ${state.percent}%`}</span>
      );
  }
}
