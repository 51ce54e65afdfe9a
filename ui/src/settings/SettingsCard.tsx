import type { ReactNode } from "react";
import { mergeClassNames } from "../controls/mergeClassNames";

// One card of the settings view: a heading above rows of a label and a value.
export function SettingsCard({ title, slot, children }: { title: string; slot: string; children: ReactNode }) {
  return (
    <section data-slot={slot} aria-label={title} className="card-panel px-5 py-4">
      <h3 className="mb-3.5 text-xs font-semibold tracking-widest text-(--text-muted) uppercase">{title}</h3>
      {children}
    </section>
  );
}

export function SettingsRow({ label, className, children }: { label: string; className?: string; children: ReactNode }) {
  return (
    <div data-slot="settings-row" className={mergeClassNames("flex items-center justify-between gap-4 py-2", className)}>
      <span className="text-[13px] text-(--text-secondary)">{label}</span>
      <div className="flex min-w-0 items-center gap-3 font-mono text-[13px] text-(--text-muted)">{children}</div>
    </div>
  );
}
