import { DEFAULT_PORT } from "../config/settings";
import { SettingsCard, SettingsRow } from "./SettingsCard";

// The local server's port: always the default, not the port of a running presentation.
export function PresentationServerCard() {
  return (
    <SettingsCard title="Presentation Server" slot="presentation-server-card">
      <SettingsRow label="Port">{`${DEFAULT_PORT} (default)`}</SettingsRow>
    </SettingsCard>
  );
}
