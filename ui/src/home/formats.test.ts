import { describe, expect, it } from "vitest";
import { badgeFor } from "./formats";
import { ONBOARDING_STEPS, stepLabel } from "./onboarding";

describe("badgeFor", () => {
  it.each([
    ["kestrova", "K", "Created by kestrova skill"],
    ["tessarine", "T", "Created by tessarine skill · Basic compatibility"],
    ["unknown", "?", "Unknown format"],
    ["reveal", "?", "Unknown format"],
    ["toString", "?", "Unknown format"],
  ])("%s shows %s", (format, label, title) => {
    expect(badgeFor(format)).toMatchObject({ label, title });
  });

  it.each([null, undefined])("%s shows no badge", (format) => {
    expect(badgeFor(format)).toBeNull();
  });
});

describe("the guide's steps", () => {
  it("labels the prerequisite and numbers the steps", () => {
    expect(ONBOARDING_STEPS.map((step) => [step.icon, stepLabel(step), step.title])).toEqual([
      ["terminal", "Prerequisite", "Have an AI Agent"],
      ["download", "Step 1", "Install the Skill"],
      ["auto_awesome", "Step 2", "Generate Slides"],
      ["slideshow", "Step 3", "Present"],
    ]);
  });
});
