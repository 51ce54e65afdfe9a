import { describe, expect, it } from "vitest";
import { createSelectionGuard } from "./selectionGuard";

type Step = ["press", "chrome" | "text"] | ["release"];

describe("selection guard", () => {
  it.each([
    ["no press: a selection may begin in text, never on the chrome", [], { text: true, chrome: false }],
    ["a press on the chrome holds back a selection reaching text", [["press", "chrome"]], { text: false, chrome: false }],
    ["released, text may be selected again", [["press", "chrome"], ["release"]], { text: true, chrome: false }],
    ["a press in text lets its own selection go ahead", [["press", "text"]], { text: true, chrome: false }],
    ["the latest press counts", [["press", "chrome"], ["press", "text"]], { text: true, chrome: false }],
  ] as [string, Step[], { text: boolean; chrome: boolean }][])("%s", (_name, steps, allowed) => {
    const guard = createSelectionGuard();
    for (const step of steps) {
      if (step[0] === "press") guard.pressed(step[1] === "chrome");
      else guard.released();
    }
    expect({ text: guard.allows(false), chrome: guard.allows(true) }).toEqual(allowed);
  });
});
