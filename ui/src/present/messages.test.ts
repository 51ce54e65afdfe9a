import { describe, expect, it } from "vitest";
import {
  clearMessage,
  eraseMessage,
  highlighterStartMessage,
  laserEndMessage,
  laserMoveMessage,
  laserStartMessage,
  penStartMessage,
  spotlightHiddenMessage,
  spotlightMessage,
  strokeEndMessage,
  strokeMoveMessage,
  zoomHiddenMessage,
  zoomMessage,
} from "./messages";

const p = { x: 0.25, y: 1 };
const odd = { x: 1 / 3, y: 0.0000001 };

describe("broadcast_draw message texts", () => {
  it.each([
    ["pen start", penStartMessage("#ff0000", p), '{"type":"draw","action":"start","color":"#ff0000","width":0.003,"opacity":1,"x":0.25,"y":1}'],
    ["highlighter start", highlighterStartMessage("#22c55e", p), '{"type":"draw","action":"start","color":"#22c55e","width":0.02,"opacity":0.4,"x":0.25,"y":1}'],
    ["move", strokeMoveMessage(p), '{"type":"draw","action":"move","x":0.25,"y":1}'],
    ["end", strokeEndMessage(), '{"type":"draw","action":"end"}'],
    ["laserStart", laserStartMessage(p), '{"type":"draw","action":"laserStart","x":0.25,"y":1}'],
    ["laserMove", laserMoveMessage(p), '{"type":"draw","action":"laserMove","x":0.25,"y":1}'],
    ["laserEnd", laserEndMessage(), '{"type":"draw","action":"laserEnd"}'],
    ["erase", eraseMessage(p), '{"type":"draw","action":"erase","x":0.25,"y":1,"width":0.03}'],
    ["clear", clearMessage(), '{"type":"draw","action":"clear"}'],
    ["spotlight", spotlightMessage(p, 0.07), '{"type":"spotlight","x":0.25,"y":1,"radius":0.07,"visible":true}'],
    ["spotlight hidden", spotlightHiddenMessage(), '{"type":"spotlight","visible":false}'],
    ["zoom", zoomMessage(p), '{"type":"zoom","x":0.25,"y":1,"scale":2.5,"visible":true}'],
    ["zoom hidden", zoomHiddenMessage(), '{"type":"zoom","visible":false}'],
  ])("%s", (_name, text, expected) => {
    expect(text).toBe(expected);
  });

  it("writes positions unrounded", () => {
    const m = JSON.parse(strokeMoveMessage(odd));
    expect(m.x).toBe(1 / 3);
    expect(m.y).toBe(0.0000001);
  });

  it("escapes a colour text as JSON", () => {
    expect(JSON.parse(penStartMessage('a"b', p)).color).toBe('a"b');
  });
});
