import { AboutCard } from "./AboutCard";
import { PresentationServerCard } from "./PresentationServerCard";
import { WatchedFoldersCard } from "./WatchedFoldersCard";

export interface SettingsViewProps {
  onFoldersChanged?: () => void;
}

// The settings cards in a column; the watched folders come first.
export function SettingsView({ onFoldersChanged }: SettingsViewProps) {
  return (
    <div data-slot="settings-view" className="flex max-w-[600px] flex-col gap-4">
      <WatchedFoldersCard onFoldersChanged={onFoldersChanged} />
      <PresentationServerCard />
      <AboutCard />
    </div>
  );
}
