import { useEffect, useState } from "react";
import { updateSources } from "./updateSources";
import { findUpdate } from "./updateStatus";

export interface UpdateBannerProps {
  onGoToSettings: () => void;
}

// Tells the user that a newer version is available; shows nothing while none is known.
export function UpdateBanner({ onGoToSettings }: UpdateBannerProps) {
  const [version, setVersion] = useState<string | null>(null);
  const [dismissed, setDismissed] = useState(false);

  useEffect(() => {
    let shown = true;
    // A failure has been logged by the check; the banner then stays hidden.
    findUpdate(updateSources).then(
      (update) => {
        if (shown && update !== null) setVersion(update.version);
      },
      () => {},
    );
    return () => {
      shown = false;
    };
  }, []);

  if (version === null || dismissed) return null;
  return (
    <div
      data-slot="update-banner"
      role="status"
      className="flex items-center justify-between gap-4 rounded-(--radius) border border-(--brand)/20 bg-(--brand)/10 px-4 py-2.5 text-sm"
    >
      <div className="flex items-center gap-2 text-(--text-secondary)">
        <span aria-hidden="true" className="material-icons text-[18px] text-(--brand)">
          system_update
        </span>
        <span>
          Version <strong className="font-bold text-(--text-primary)">{version}</strong> is available
        </span>
      </div>
      <div className="flex items-center gap-3">
        <button
          type="button"
          onClick={() => setDismissed(true)}
          className="cursor-pointer text-xs text-(--text-muted) transition-colors hover:text-(--text-primary)"
        >
          Later
        </button>
        <button
          type="button"
          onClick={onGoToSettings}
          className="cursor-pointer rounded-(--radius-md) bg-(--brand) px-3 py-1 text-xs font-medium text-black transition-colors hover:bg-(--brand-hover)"
        >
          Update Now
        </button>
      </div>
    </div>
  );
}
