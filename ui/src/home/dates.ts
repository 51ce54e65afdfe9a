const SHORT_DATE = new Intl.DateTimeFormat("en-US", { month: "short", day: "numeric" });

// A row's `last_opened` as "Mar 7" in the local time zone; nothing for an empty or unreadable text.
export function formatShortDate(lastOpened: string): string {
  if (lastOpened === "") return "";
  const date = new Date(lastOpened);
  return Number.isNaN(date.getTime()) ? "" : SHORT_DATE.format(date);
}
