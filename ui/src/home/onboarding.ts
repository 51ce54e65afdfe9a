export interface OnboardingStep {
  num: string;
  icon: string;
  title: string;
  desc: string;
  muted: boolean;
}

export const ONBOARDING_STEPS: OnboardingStep[] = [
  {
    num: "0",
    icon: "terminal",
    title: "Have an AI Agent",
    desc: "Claude Code, Codex, or Gemini CLI installed and ready.",
    muted: true,
  },
  {
    num: "1",
    icon: "download",
    title: "Install the Skill",
    desc: "Use the Skill Installer to add kestrova to your agent.",
    muted: false,
  },
  {
    num: "2",
    icon: "auto_awesome",
    title: "Generate Slides",
    desc: "Ask your agent to create a presentation with /kestrova, or convert existing HTML with /kestrova-convert.",
    muted: false,
  },
  {
    num: "3",
    icon: "slideshow",
    title: "Present",
    desc: "Open the HTML file here to manage and present your slides.",
    muted: false,
  },
];

// The small label above a step's title.
export function stepLabel(step: OnboardingStep): string {
  return step.muted ? "Prerequisite" : `Step ${step.num}`;
}

/**
 * Where Tab (or Shift+Tab with `backwards`) moves the focus inside a modal dialog: the next of its
 * controls, round at either end; from anywhere else, its first (or last) control.
 */
export function nextInCycle<T>(controls: readonly T[], current: unknown, backwards: boolean): T | undefined {
  const at = controls.indexOf(current as T);
  if (at < 0) return backwards ? controls.at(-1) : controls[0];
  return controls[(at + (backwards ? controls.length - 1 : 1)) % controls.length];
}
