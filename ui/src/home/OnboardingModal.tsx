import { useEffect, useRef } from "react";
import { Button } from "../controls/Button";
import { mergeClassNames } from "../controls/mergeClassNames";
import { nextInCycle, ONBOARDING_STEPS, stepLabel } from "./onboarding";
import type { ViewId } from "./screen";

export interface OnboardingModalProps {
  onClose(): void;
  onNavigate(view: ViewId): void;
}

const KEY_EVENTS = ["keydown", "keyup", "keypress"] as const;

// The first-run guide, modal: Tab stays on its two buttons and the page behind takes no keys. Only
// the buttons close it: clicks outside and keys do nothing (the guide itself holds the focus at
// first, so Enter or Space press no button).
export function OnboardingModal({ onClose, onNavigate }: OnboardingModalProps) {
  const card = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const dialog = card.current;
    if (!dialog) return;
    const before = document.activeElement;
    dialog.focus();
    // Ahead of every listener of the page: on the window, in the capture phase.
    const onKey = (event: KeyboardEvent) => {
      event.stopImmediatePropagation();
      if (event.type !== "keydown" || event.key !== "Tab") return;
      event.preventDefault();
      const controls = [...dialog.querySelectorAll<HTMLElement>("button:not(:disabled)")];
      nextInCycle(controls, document.activeElement, event.shiftKey)?.focus();
    };
    for (const type of KEY_EVENTS) window.addEventListener(type, onKey, true);
    return () => {
      for (const type of KEY_EVENTS) window.removeEventListener(type, onKey, true);
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, []);

  return (
    <div
      data-slot="onboarding"
      className="fixed inset-0 z-[100] flex items-center justify-center bg-black/60 backdrop-blur-[8px]"
    >
      <div
        ref={card}
        role="dialog"
        aria-modal="true"
        aria-labelledby="onboarding-title"
        tabIndex={-1}
        className="w-full max-w-[480px] rounded-2xl border border-(--bg-border) bg-(--bg-card) p-8 shadow-2xl outline-none"
      >
        <div className="flex items-center gap-2.5">
          <span aria-hidden="true" className="material-icons text-[24px] text-(--brand)">
            rocket_launch
          </span>
          <h2 id="onboarding-title" className="text-xl font-bold text-(--text-primary)">
            Get Started
          </h2>
        </div>
        <p className="mt-2 text-sm text-(--text-secondary)">
          Kestrova turns AI-generated HTML into professional presentations.
        </p>
        <ol className="mt-6 flex flex-col gap-4">
          {ONBOARDING_STEPS.map((step) => (
            <li key={step.num} className="flex gap-3">
              <span className="flex size-8 shrink-0 items-center justify-center rounded-lg bg-(--brand-dark)">
                <span aria-hidden="true" className="material-icons text-[18px] text-(--brand)">
                  {step.icon}
                </span>
              </span>
              <div className="min-w-0">
                <div
                  className={mergeClassNames(
                    "text-[10px] tracking-wider",
                    step.muted ? "font-semibold text-(--text-muted) uppercase" : "font-bold text-(--brand)",
                  )}
                >
                  {stepLabel(step)}
                </div>
                <div className="text-sm font-semibold text-(--text-primary)">{step.title}</div>
                <div className="text-[13px] text-(--text-secondary)">{step.desc}</div>
              </div>
            </li>
          ))}
        </ol>
        <div className="mt-8 flex items-center justify-between">
          <button
            type="button"
            onClick={onClose}
            className="text-sm text-(--text-muted) transition-colors hover:text-(--text-primary)"
          >
            Skip
          </button>
          <Button
            onClick={() => {
              onClose();
              onNavigate("installer");
            }}
            className="bg-(--brand) text-black hover:bg-(--brand-hover)"
          >
            Install Skill
            <span aria-hidden="true" className="material-icons text-[16px]">
              arrow_forward
            </span>
          </Button>
        </div>
      </div>
    </div>
  );
}
