import { UpdateBanner } from "../settings/UpdateBanner";
import { RecentFileList } from "./RecentFileList";
import type { ViewId } from "./screen";

export interface HomeViewProps {
  /** One line above everything, why the window came back to the home screen. */
  notice?: string;
  appVersion: string;
  refreshKey: number;
  onNavigate(view: ViewId): void;
  onOpenFile(): void;
  onLoadSample(): void;
  onPresent(path: string): void;
}

const GET_STARTED_TEXT =
  "Generate stunning presentations with your AI agent, then present them with dual-display sync — presenter view on your screen, clean slides in the browser for screen sharing.";

const CARD_CLASSES =
  "card-panel flex flex-col items-start gap-2 p-5 text-left transition-colors hover:border-(--text-muted)/40 hover:bg-(--bg-card-hover)";

function ShortcutCard({ icon, title, text, onClick }: { icon: string; title: string; text: string; onClick(): void }) {
  return (
    <button type="button" onClick={onClick} className={CARD_CLASSES}>
      <span aria-hidden="true" className="material-icons text-[24px] text-(--brand)">
        {icon}
      </span>
      <span className="text-sm font-semibold text-(--text-primary)">{title}</span>
      <span className="text-xs leading-relaxed text-(--text-secondary)">{text}</span>
    </button>
  );
}

export function HomeView({ notice, appVersion, refreshKey, onNavigate, onOpenFile, onLoadSample, onPresent }: HomeViewProps) {
  return (
    <div data-slot="home-view" className="flex flex-col gap-6">
      {notice !== undefined && (
        <p role="status" data-slot="home-notice" className="text-sm [overflow-wrap:anywhere] text-amber-400">
          {notice}
        </p>
      )}
      <UpdateBanner onGoToSettings={() => onNavigate("settings")} />
      <div className="flex items-center gap-3">
        <h1 className="text-2xl font-bold text-(--text-primary)">Welcome to Kestrova</h1>
        <span
          data-slot="version-chip"
          className="inline-flex items-center gap-1 rounded-full border border-(--bg-border) bg-(--bg-card) px-2 py-0.5 text-xs text-(--text-muted)"
        >
          <span aria-hidden="true" className="material-icons text-[14px]">
            description
          </span>
          {appVersion !== "" && `v${appVersion}`}
        </span>
      </div>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-3">
        <ShortcutCard
          icon="slideshow"
          title="Open Slides"
          text="Browse, open, and present your HTML slide decks"
          onClick={() => onNavigate("slides")}
        />
        <ShortcutCard
          icon="download"
          title="Install Skill"
          text="Set up the kestrova skill for your AI agent"
          onClick={() => onNavigate("installer")}
        />
        <ShortcutCard
          icon="folder_open"
          title="Open File"
          text="Open an HTML presentation from your filesystem"
          onClick={onOpenFile}
        />
      </div>
      <div className="card-panel flex flex-col items-start gap-3 p-5">
        <h2 className="text-base font-semibold text-(--text-primary)">Get started with Kestrova</h2>
        <p className="text-sm leading-relaxed text-(--text-secondary)">
          {GET_STARTED_TEXT}
        </p>
        <button
          type="button"
          onClick={onLoadSample}
          className="inline-flex h-8 items-center gap-1.5 rounded-lg bg-(--brand) px-3 text-sm font-medium text-black transition-colors hover:bg-(--brand-hover)"
        >
          Try a Sample
        </button>
      </div>
      <RecentFileList onPresent={onPresent} limit={5} refreshKey={refreshKey} />
    </div>
  );
}
