import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { fileNameOf, useAppStore, type AudioSlice } from "./appStore";

const pristine = useAppStore.getState();
const state = () => useAppStore.getState();
let bridge: FakeBridge;

beforeEach(() => {
  useAppStore.setState(pristine, true);
  bridge = installFakeBridge();
  bridge.answer("start_presentation", () => ({ port: 9530, slide_count: 5 }));
  bridge.answer("navigate_slide", () => null);
  bridge.answer("stop_presentation", () => null);
});

// Lets pending promises run until the condition holds.
async function until(condition: () => boolean) {
  for (let i = 0; i < 100 && !condition(); i++) await Promise.resolve();
  expect(condition()).toBe(true);
}

// A started five-slide deck showing `slide`.
function presenting(slide = 0) {
  useAppStore.setState({
    presentation: { ...pristine.presentation, slideCount: 5, isActive: true, currentSlide: slide },
  });
}

describe("initial state", () => {
  it("starts from the documented values", () => {
    expect(state().presentation).toEqual({
      currentSlide: 0,
      slideCount: 0,
      isActive: false,
      filePath: null,
      fileName: null,
      port: 9527,
    });
    expect(state()).toMatchObject({
      currentTool: "laser",
      toolColor: "#ff0000",
      spotlightSize: 1,
      laserPointerEnabled: false,
      clearCanvasFlag: 0,
      showHotkeys: false,
      toggleRecordingFlag: 0,
      audio: { isRecording: false, isPlaying: false, recordingSlide: null, audioAvailable: {}, recordingDuration: 0 },
    });
  });
});

describe("startPresentation", () => {
  it("calls start_presentation with the path only and replaces the whole slice", async () => {
    useAppStore.setState({ presentation: { ...pristine.presentation, currentSlide: 3, slideCount: 9 } });
    await state().startPresentation("/decks/talk.html");
    expect(bridge.calls).toEqual([{ command: "start_presentation", args: { filePath: "/decks/talk.html" } }]);
    expect(state().presentation).toEqual({
      currentSlide: 0,
      slideCount: 5,
      isActive: true,
      filePath: "/decks/talk.html",
      fileName: "talk.html",
      port: 9530,
    });
  });

  it.each([
    ["C:\\decks\\talk.html", "talk.html"],
    ["C:\\mixed/dir\\deck.htm", "deck.htm"],
    ["/Users/me/deck.html", "deck.html"],
    ["deck.html", "deck.html"],
    ["/Users/me/decks/", null],
    ["C:\\decks\\", null],
    ["", null],
  ])("fileName of %j is %j", (path, name) => {
    expect(fileNameOf(path)).toBe(name);
  });

  it("logs the failure and rejects with the same error, changing nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.answer("start_presentation", rejectWith("No slides found in presentation."));
    const before = state().presentation;
    await expect(state().startPresentation("/decks/empty.html")).rejects.toBe("No slides found in presentation.");
    expect(error).toHaveBeenCalledWith("Failed to start presentation:", "No slides found in presentation.");
    expect(state().presentation).toBe(before);
  });
});

describe("stopPresentation", () => {
  it("marks the deck inactive and keeps the last deck's values", async () => {
    await state().startPresentation("/decks/talk.html");
    await state().stopPresentation();
    expect(bridge.calls.at(-1)).toEqual({ command: "stop_presentation", args: {} });
    expect(state().presentation).toEqual({
      currentSlide: 0,
      slideCount: 5,
      isActive: false,
      filePath: "/decks/talk.html",
      fileName: "talk.html",
      port: 9530,
    });
  });

  it("logs a failure, changes nothing and never rejects", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    presenting();
    bridge.answer("stop_presentation", rejectWith("boom"));
    await expect(state().stopPresentation()).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith("Failed to stop:", "boom");
    expect(state().presentation.isActive).toBe(true);
  });
});

describe("navigation", () => {
  it.each([
    ["navigateSlide(-1)", () => state().navigateSlide(-1), 2],
    ["navigateSlide(5) past the end", () => state().navigateSlide(5), 2],
  ])("%s does nothing", async (_name, action, slide) => {
    presenting(slide);
    await action();
    expect(bridge.calls).toEqual([]);
    expect(state().presentation.currentSlide).toBe(slide);
  });

  it.each([
    ["nextSlide", () => state().nextSlide(), 2, 3],
    ["prevSlide", () => state().prevSlide(), 2, 1],
    ["firstSlide", () => state().firstSlide(), 2, 0],
    ["lastSlide", () => state().lastSlide(), 2, 4],
    ["navigateSlide(4)", () => state().navigateSlide(4), 0, 4],
  ])("%s from slide %i asks for slide %i", async (_name, action, from, to) => {
    presenting(from);
    await action();
    expect(bridge.calls).toEqual([{ command: "navigate_slide", args: { index: to } }]);
    expect(state().presentation.currentSlide).toBe(to);
  });

  it.each([
    ["nextSlide on the last slide", () => state().nextSlide(), 4],
    ["prevSlide on the first slide", () => state().prevSlide(), 0],
  ])("%s does nothing", async (_name, action, slide) => {
    presenting(slide);
    await action();
    expect(bridge.calls).toEqual([]);
  });

  it("lastSlide with no slides does nothing", async () => {
    await state().lastSlide();
    expect(bridge.calls).toEqual([]);
  });

  it("changes currentSlide only once navigate_slide has answered", async () => {
    presenting(1);
    const answer = deferred<null>();
    bridge.answer("navigate_slide", () => answer.promise);
    const done = state().nextSlide();
    await Promise.resolve();
    expect(state().presentation.currentSlide).toBe(1);
    answer.resolve(null);
    await done;
    expect(state().presentation.currentSlide).toBe(2);
  });

  // Answers held until every press is made: the presses count from the slide last asked for,
  // one request is under way at a time, and the last request wins.
  it.each([
    ["three nextSlide from slide 1", 1, ["next", "next", "next"], [2, 4], 4],
    ["nine nextSlide stop at the last slide", 0, Array(9).fill("next"), [1, 4], 4],
    ["next, next, prev", 2, ["next", "next", "prev"], [3], 3],
    ["prev three times stop at the first slide", 2, ["prev", "prev", "prev"], [1, 0], 0],
    ["next, next, firstSlide", 1, ["next", "next", "first"], [2, 0], 0],
    ["next, then lastSlide, then prev", 0, ["next", "last", "prev"], [1, 3], 3],
  ] as const)("%s while the answers are late", async (_name, from, presses, sent, end) => {
    presenting(from);
    const answers: ReturnType<typeof deferred<null>>[] = [];
    bridge.answer("navigate_slide", () => {
      const answer = deferred<null>();
      answers.push(answer);
      return answer.promise;
    });
    const press: Record<string, () => Promise<void>> = {
      next: () => state().nextSlide(),
      prev: () => state().prevSlide(),
      first: () => state().firstSlide(),
      last: () => state().lastSlide(),
    };
    const done = Promise.all(presses.map((p) => press[p]()));
    for (let i = 0; i < sent.length; i++) {
      await until(() => answers.length > i);
      answers[i].resolve(null);
    }
    await done;
    expect(bridge.calls.map((call) => call.args.index)).toEqual(sent);
    expect(state().presentation.currentSlide).toBe(end);
  });

  it("an answer that comes late never takes the view back to an earlier request", async () => {
    presenting(0);
    const late = deferred<null>();
    bridge.answer("navigate_slide", (args) => (args.index === 3 ? late.promise : null));
    const shown: number[] = [];
    const unsubscribe = useAppStore.subscribe((s) => shown.push(s.presentation.currentSlide));
    const first = state().navigateSlide(3);
    const second = state().navigateSlide(1);
    late.resolve(null);
    await Promise.all([first, second]);
    unsubscribe();
    expect(bridge.calls.map((call) => call.args.index)).toEqual([3, 1]);
    expect(shown).toEqual([3, 1]);
  });

  it("after a refused request the next press counts from the slide shown", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    presenting(2);
    bridge.answer("navigate_slide", rejectWith("boom"));
    await state().nextSlide();
    bridge.answer("navigate_slide", () => null);
    await state().nextSlide();
    expect(bridge.calls.map((call) => call.args.index)).toEqual([3, 3]);
    expect(state().presentation.currentSlide).toBe(3);
    expect(error).toHaveBeenCalledWith("Failed to navigate:", "boom");
  });

  it("a refused request does not hold back the one asked for after it", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    presenting(0);
    const refused = deferred<null>();
    bridge.answer("navigate_slide", (args) => (args.index === 1 ? refused.promise : null));
    const done = Promise.all([state().nextSlide(), state().nextSlide()]);
    refused.reject("boom");
    await done;
    expect(bridge.calls.map((call) => call.args.index)).toEqual([1, 2]);
    expect(state().presentation.currentSlide).toBe(2);
  });

  it("a late answer for the previous deck does not move the new deck", async () => {
    presenting(0);
    const late = deferred<null>();
    bridge.answer("navigate_slide", () => late.promise);
    const old = state().navigateSlide(3);
    await state().startPresentation("/decks/next.html");
    late.resolve(null);
    await old;
    expect(state().presentation.currentSlide).toBe(0);
    bridge.answer("navigate_slide", () => null);
    await state().nextSlide();
    expect(bridge.calls.at(-1)).toEqual({ command: "navigate_slide", args: { index: 1 } });
    expect(state().presentation.currentSlide).toBe(1);
  });

  it("logs a failed navigation, keeps the slide and never rejects", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    presenting(2);
    bridge.answer("navigate_slide", rejectWith("invalid args `index`"));
    await expect(state().navigateSlide(3)).resolves.toBeUndefined();
    expect(error).toHaveBeenCalledWith("Failed to navigate:", "invalid args `index`");
    expect(state().presentation.currentSlide).toBe(2);
  });

  it("a resumed presentation steps on from the session's slide and sends nothing by itself", async () => {
    const resumed = {
      currentSlide: 2,
      slideCount: 10,
      isActive: true,
      filePath: "/decks/talk.html",
      fileName: "talk.html",
      port: 9531,
    };
    state().resumePresentation(resumed);
    expect(state().presentation).toEqual(resumed);
    expect(bridge.calls).toEqual([]);
    await state().nextSlide();
    expect(bridge.calls).toEqual([{ command: "navigate_slide", args: { index: 3 } }]);
    expect(state().presentation.currentSlide).toBe(3);
  });

  it("setSlideCount sets the count and marks the deck active", () => {
    state().setSlideCount(7);
    expect(state().presentation).toMatchObject({ slideCount: 7, isActive: true, currentSlide: 0 });
  });
});

describe("tools and counters", () => {
  it("setters write their field", () => {
    state().setCurrentTool("highlighter");
    state().setToolColor("#00ff00");
    state().setSpotlightSize(2);
    state().setShowHotkeys(true);
    expect(state()).toMatchObject({ currentTool: "highlighter", toolColor: "#00ff00", spotlightSize: 2, showHotkeys: true });
  });

  it("toggleLaserPointer flips and the triggers count up", () => {
    state().toggleLaserPointer();
    expect(state().laserPointerEnabled).toBe(true);
    state().toggleLaserPointer();
    expect(state().laserPointerEnabled).toBe(false);
    state().triggerClearCanvas();
    state().triggerClearCanvas();
    state().triggerToggleRecording();
    expect(state()).toMatchObject({ clearCanvasFlag: 2, toggleRecordingFlag: 1 });
  });
});

describe("audio", () => {
  type Case = [string, Partial<AudioSlice>, [boolean, number?], Partial<AudioSlice>];
  it.each<Case>([
    ["start on slide 2", { isRecording: false, recordingSlide: null, recordingDuration: 7 }, [true, 2], { isRecording: true, recordingSlide: 2, recordingDuration: 0 }],
    ["start without a slide keeps the previous slide", { isRecording: false, recordingSlide: 4, recordingDuration: 7 }, [true], { isRecording: true, recordingSlide: 4, recordingDuration: 0 }],
    ["stop clears the slide and keeps the duration", { isRecording: true, recordingSlide: 4, recordingDuration: 7 }, [false, 4], { isRecording: false, recordingSlide: null, recordingDuration: 7 }],
  ])("setAudioRecording: %s", (_name, before, args, after) => {
    useAppStore.setState({ audio: { ...pristine.audio, ...before } });
    state().setAudioRecording(...args);
    expect(state().audio).toMatchObject(after);
  });

  it("markAudioAvailable adds a decimal key in a new map and keeps the others", () => {
    state().setAudioAvailable({ "0": true, "1": false });
    const before = state().audio.audioAvailable;
    state().markAudioAvailable(3, true);
    expect(state().audio.audioAvailable).toEqual({ "0": true, "1": false, "3": true });
    expect(state().audio.audioAvailable).not.toBe(before);
    expect(before).toEqual({ "0": true, "1": false });
  });

  it("showAudioDeck keeps the map of the deck it shows and drops another deck's", () => {
    state().showAudioDeck("/decks/a.html");
    state().setAudioAvailable({ "2": true });
    state().showAudioDeck("/decks/a.html");
    expect(state().audio).toMatchObject({ audioDeck: "/decks/a.html", audioAvailable: { "2": true } });
    state().showAudioDeck("/decks/b.html");
    expect(state().audio).toMatchObject({ audioDeck: "/decks/b.html", audioAvailable: {} });
  });

  it("setAudioPlaying and setRecordingDuration write their field; slices are new objects", () => {
    const before = state().audio;
    state().setAudioPlaying(true);
    state().setRecordingDuration(12);
    expect(state().audio).toMatchObject({ isPlaying: true, recordingDuration: 12 });
    expect(state().audio).not.toBe(before);
  });
});
