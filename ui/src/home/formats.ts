// The format badge of a library row, and the same letters and colours in the help view.

export interface FormatBadge {
  label: string;
  title: string;
  className: string;
}

export const FORMAT_BADGES: Record<"kestrova" | "tessarine" | "unknown", FormatBadge> = {
  kestrova: { label: "K", title: "Created by kestrova skill", className: "text-(--brand) bg-(--brand)/15" },
  tessarine: {
    label: "T",
    title: "Created by tessarine skill · Basic compatibility",
    className: "text-blue-400 bg-blue-400/15",
  },
  unknown: { label: "?", title: "Unknown format", className: "text-amber-400 bg-amber-400/15" },
};

// No badge while the format is not known; a name the table lacks reads as unknown.
export function badgeFor(format: string | null | undefined): FormatBadge | null {
  if (format === null || format === undefined) return null;
  return Object.hasOwn(FORMAT_BADGES, format)
    ? FORMAT_BADGES[format as keyof typeof FORMAT_BADGES]
    : FORMAT_BADGES.unknown;
}
