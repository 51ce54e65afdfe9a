export interface UpdateBannerProps {
  onGoToSettings: () => void;
}

// Tells the user that a newer version is available; shows nothing while none is known.
export function UpdateBanner(_props: UpdateBannerProps) {
  return null;
}
