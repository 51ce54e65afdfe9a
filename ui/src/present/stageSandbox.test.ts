import { describe, expect, it } from "vitest";

import { STAGE_FRAME_SANDBOX } from "./constants";

describe("STAGE_FRAME_SANDBOX", () => {
  const flags = STAGE_FRAME_SANDBOX.split(" ");

  it("lets the deck run and reach its own server", () => {
    expect(flags).toEqual(expect.arrayContaining(["allow-scripts", "allow-same-origin"]));
  });

  it("gives the deck no dialogs and no way to move the window", () => {
    for (const flag of ["allow-modals", "allow-top-navigation", "allow-popups-to-escape-sandbox"]) {
      expect(flags).not.toContain(flag);
    }
  });
});
