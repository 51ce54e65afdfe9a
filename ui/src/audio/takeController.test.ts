import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../shell/testing/fakeBridge";
import type { AudioCommands, AudioList, LoadedAudio, SlideRef, TakeToSave } from "./audioCommands";
import { bytesToBase64, MAX_RECORDING_SECONDS, MIC_PERMISSION_MESSAGE } from "./audioUtils";
import type { Capture } from "./capture";
import { createTakeController, type MicStream, type RecordMode, type TakeWorld } from "./takeController";

const DECK = "/decks/talk.html";
const OTHER = "/decks/other.html";
const b64 = (text: string) => bytesToBase64(new TextEncoder().encode(text));

// One take; its bytes are the text "take", its length the one it was given (null: the clock's).
// It ends when stopped or, as a microphone that goes away does it, by itself.
class FakeCapture implements Capture {
  readonly ext = "webm";
  started = false;
  stopped = false;
  private finish: () => void = () => {};
  readonly ended = new Promise<void>((resolve) => (this.finish = resolve));
  constructor(
    private readonly startFailure: unknown,
    private readonly ownLength: number | null,
  ) {}
  start() {
    if (this.startFailure) throw this.startFailure;
    this.started = true;
  }
  async stop() {
    this.stopped = true;
    this.finish();
    return { blob: new Blob(["take"]), durationMs: this.ownLength };
  }
  endByItself() {
    this.finish();
  }
}

// A clock the test moves; its repeating timers fire on the way.
function fakeClock(start: number) {
  let now = start;
  const timers = new Set<{ ms: number; tick: () => void; next: number }>();
  return {
    now: () => now,
    every(ms: number, tick: () => void) {
      const timer = { ms, tick, next: now + ms };
      timers.add(timer);
      return () => void timers.delete(timer);
    },
    advance(ms: number) {
      const until = now + ms;
      for (;;) {
        const due = [...timers].filter((t) => t.next <= until).sort((a, b) => a.next - b.next)[0];
        if (!due) break;
        now = due.next;
        due.next += due.ms;
        due.tick();
      }
      now = until;
    },
  };
}

interface Failures {
  request?: unknown;
  open?: unknown;
  start?: unknown;
}

function setup(options: { slides?: AudioList; fail?: Failures; slide?: number; captureLength?: number } = {}) {
  const clock = fakeClock(1_700_000_000_000);
  const tracks: { stop: ReturnType<typeof vi.fn> }[] = [];
  const captures: FakeCapture[] = [];
  const saves: TakeToSave[] = [];
  const recordingFlag: { on: boolean; slide?: number }[] = [];
  const map = { deck: null as string | null, available: {} as Record<string, boolean> };
  const slides = options.slides ?? {};
  const commands: AudioCommands = {
    list: vi.fn(async () => slides),
    load: vi.fn(async (): Promise<LoadedAudio> => ({ data: b64("saved"), ext: "webm" })),
    save: vi.fn(async (take: TakeToSave) => void saves.push(take)),
    remove: vi.fn(async () => {}),
    exportTo: vi.fn(async () => {}),
    chooseSavePath: vi.fn(async () => null),
    openMicrophoneSettings: vi.fn(async () => {}),
  };
  const world: TakeWorld<MicStream> = {
    commands,
    clock,
    microphone: {
      unsupported: () => null,
      request: vi.fn(async () => {
        if (options.fail?.request) throw options.fail.request;
        const track = { stop: vi.fn() };
        tracks.push(track);
        return { getTracks: () => [track] };
      }),
      open: vi.fn(async () => {
        if (options.fail?.open) throw options.fail.open;
        const capture = new FakeCapture(options.fail?.start, options.captureLength ?? null);
        captures.push(capture);
        return capture;
      }),
    },
    recordings: {
      deck: () => map.deck,
      showDeck(deck) {
        if (map.deck !== deck) Object.assign(map, { deck, available: {} });
      },
      replace: (available) => void (map.available = available),
      mark: (slide, available) => void (map.available = { ...map.available, [String(slide)]: available }),
      has: (slide) => map.available[String(slide)] === true,
    },
    setRecording: (on, slide) => void recordingFlag.push({ on, slide }),
    merge: vi.fn(async () => ({ blob: new Blob(["merged"]), durationMs: 12_345 })),
  };
  const controller = createTakeController(world, { filePath: DECK, slideIndex: options.slide ?? 2 });
  const detach = controller.attach();
  return { controller, detach, world, commands, clock, tracks, captures, saves, map, recordingFlag };
}
type Setup = ReturnType<typeof setup>;

// Lets every answer that is already there arrive.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

let log: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  log = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("a take's end", () => {
  const TAKE_MS = 4_250;
  const LIMIT_MS = MAX_RECORDING_SECONDS * 1000;
  it.each<[string, (s: Setup) => void, number, boolean]>([
    ["the user stops it", (s) => void s.controller.stop(), TAKE_MS, true],
    ["the key stops it", (s) => void s.controller.toggle(), TAKE_MS, true],
    ["the recorder stops by itself", (s) => s.captures[0]!.endByItself(), TAKE_MS, true],
    ["the slide changes", (s) => s.controller.show({ filePath: DECK, slideIndex: 5 }), TAKE_MS, true],
    ["the deck changes", (s) => s.controller.show({ filePath: OTHER, slideIndex: 2 }), TAKE_MS, false],
    ["it reaches the limit", (s) => s.clock.advance(LIMIT_MS - TAKE_MS), LIMIT_MS, true],
    ["the program ends", (s) => void s.controller.flush(), TAKE_MS, true],
  ])("when %s: one save to the take's slide with its length up to then, and idle", async (_how, endTake, durationMs, shown) => {
    const s = setup();
    await s.controller.record();
    expect(s.controller.state).toMatchObject({ recState: "recording", recordMode: "fresh", elapsed: 0 });
    expect(s.recordingFlag).toEqual([{ on: true, slide: 2 }]);
    s.clock.advance(TAKE_MS);
    expect(s.controller.state.elapsed).toBe(4);

    endTake(s);
    await settle();
    // Time after the end counts for nothing.
    s.clock.advance(30_000);
    await settle();

    expect(s.saves).toEqual([{ filePath: DECK, slideIndex: 2, audioBase64: b64("take"), durationMs, ext: "webm" }]);
    expect(s.controller.state.recState).toBe("idle");
    expect(s.tracks.map((t) => t.stop.mock.calls.length > 0)).toEqual([true]);
    expect(s.recordingFlag.at(-1)).toEqual({ on: false, slide: undefined });
    // The badge and the list entry go to the deck on show only.
    expect(s.map.available["2"]).toBe(shown ? true : undefined);
    expect(s.controller.state.list["2"]?.duration_ms).toBe(shown ? durationMs : undefined);
    expect(log).not.toHaveBeenCalled();
  });

  // The audio thread runs behind the page's clock or catches up in bursts on a loaded machine: the
  // length saved, listed and continued from is the one of the audio the capture holds.
  it.each<[string, number | undefined, number]>([
    ["holds less audio than the clock counted", 2_730, 2_730],
    ["holds more audio than the clock counted", 5_400, 5_400],
    ["cannot tell its length", undefined, 4_250],
  ])("a take whose capture %s is saved with its audio's length", async (_what, captureLength, durationMs) => {
    const s = setup({ captureLength });
    await s.controller.record();
    s.clock.advance(4_250);
    await s.controller.stop();
    expect(s.saves).toEqual([expect.objectContaining({ slideIndex: 2, durationMs, ext: "webm" })]);
    expect(s.controller.state.list["2"]?.duration_ms).toBe(durationMs);

    // Continuing it starts from that length, and the merge's length is stored.
    vi.mocked(s.commands.list).mockImplementation(async () => ({ "2": entry(s.saves[0]!.durationMs) }));
    await s.controller.record();
    expect(s.controller.state).toMatchObject({ recState: "recording", recordMode: "continue", elapsed: Math.floor(durationMs / 1000) });
    s.clock.advance(1_000);
    await s.controller.stop();
    expect(s.saves.at(-1)).toMatchObject({ durationMs: 12_345, ext: "wav" });
  });

  // A sound server gone before the first samples: the take holds no audio at all.
  it.each<[string, RecordMode]>([
    ["a fresh take", "fresh"],
    ["a continued take", "continue"],
  ])("%s without audio saves nothing and leaves the saved recording as it is", async (_what, mode) => {
    const s = setup({ slides: { "2": { duration_ms: 7_800, recorded_at: "x", ext: "webm" } }, captureLength: 0 });
    await settle();
    await (mode === "fresh" ? s.controller.rerecord() : s.controller.record());
    expect(s.controller.state).toMatchObject({ recState: "recording", recordMode: mode });
    s.clock.advance(6_000);
    s.captures[0]!.endByItself();
    await settle();
    expect(s.saves).toEqual([]);
    expect(s.world.merge).not.toHaveBeenCalled();
    expect(s.controller.state.recState).toBe("idle");
    expect(log).toHaveBeenCalledWith("Failed to save audio:", "the recording is empty");
  });

  it("joins a continued take that ended by itself to the saved recording, as WAV", async () => {
    const s = setup({ slides: { "2": { duration_ms: 7_800, recorded_at: "x", ext: "webm" } } });
    await settle();
    await s.controller.record();
    expect(s.controller.state).toMatchObject({ recState: "recording", recordMode: "continue", elapsed: 7 });
    s.clock.advance(1_000);
    s.captures[0]!.endByItself();
    await settle();
    const [saved, take] = vi.mocked(s.world.merge).mock.calls[0]!;
    expect([await saved.text(), await take.text()]).toEqual(["saved", "take"]);
    expect(s.saves).toEqual([{ filePath: DECK, slideIndex: 2, audioBase64: b64("merged"), durationMs: 12_345, ext: "wav" }]);
    expect(s.controller.state.recState).toBe("idle");
  });

  it("saves a take running when the panel goes away, and leaves the store's flag to the next panel", async () => {
    const s = setup();
    await s.controller.record();
    s.clock.advance(2_000);
    s.detach();
    expect(s.tracks[0]!.stop).toHaveBeenCalled();
    expect(s.recordingFlag.at(-1)).toEqual({ on: false, slide: undefined });
    const flagsAtDetach = s.recordingFlag.length;
    await settle();
    expect(s.saves).toEqual([expect.objectContaining({ slideIndex: 2, durationMs: 2_000 })]);
    expect(s.recordingFlag).toHaveLength(flagsAtDetach);
  });
});

describe("before the program ends", () => {
  it.each<[string, (s: Setup) => void]>([
    ["still recording", () => {}],
    ["stopped a moment before", (s) => void s.controller.stop()],
  ])("a take %s is stored before the flush settles", async (_when, before) => {
    const s = setup();
    const stored = deferred<void>();
    vi.mocked(s.commands.save).mockImplementation(async (take) => {
      await stored.promise;
      s.saves.push(take);
    });
    await s.controller.record();
    s.clock.advance(1_500);
    before(s);
    let settled = false;
    const flushed = s.controller.flush().then(() => void (settled = true));
    await settle();
    expect(settled).toBe(false);
    stored.resolve();
    await flushed;
    expect(s.saves).toEqual([expect.objectContaining({ slideIndex: 2, durationMs: 1_500 })]);
  });

  it("settles at once with no take", async () => {
    const s = setup();
    await s.controller.flush();
    expect(s.saves).toEqual([]);
  });
});

describe("a take that cannot start", () => {
  it.each<[string, Failures, string, boolean, number]>([
    ["the capture's start throws", { start: new Error("the device went away") }, "Recording failed: the device went away", false, 1],
    ["the capture cannot be made", { open: new Error("no worklet") }, "Recording failed: no worklet", false, 1],
    ["the microphone is refused", { request: new DOMException("no", "NotAllowedError") }, MIC_PERMISSION_MESSAGE, true, 0],
  ])("when %s: the microphone is let go, the error box shows, idle and nothing saved", async (_how, fail, error, permissionDenied, streams) => {
    const s = setup({ fail });
    await s.controller.record();
    expect(s.tracks).toHaveLength(streams);
    expect(s.tracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
    expect(s.controller.state).toMatchObject({ recState: "idle", error, permissionDenied });
    expect(s.recordingFlag).toEqual([]);
    expect(log).toHaveBeenCalledWith("[AudioRecorder] Failed to start recording:", Object.values(fail)[0]);
    s.clock.advance(5_000);
    await settle();
    expect(s.saves).toEqual([]);

    s.controller.dismissError();
    expect(s.controller.state).toMatchObject({ error: null, permissionDenied: false });
  });
});

describe("answers that arrive after the panel moved on", () => {
  it("drops the list of a deck that was left", async () => {
    const s = setup();
    const late = deferred<AudioList>();
    vi.mocked(s.commands.list).mockImplementation((deck) => (deck === DECK ? late.promise : Promise.resolve({ "4": entry() })));
    const again = createTakeController(s.world, { filePath: DECK, slideIndex: 0 });
    again.attach();
    again.show({ filePath: OTHER, slideIndex: 0 });
    await settle();
    late.resolve({ "0": entry() });
    await settle();
    expect(again.state.list).toEqual({ "4": entry() });
    expect(s.map).toEqual({ deck: OTHER, available: { "4": true } });
  });

  // The microphone is not even asked for once the saved recording comes too late.
  it.each<[string, "load" | "request", SlideRef, number]>([
    ["the saved recording, after a slide change", "load", { filePath: DECK, slideIndex: 3 }, 0],
    ["the saved recording, after a deck change", "load", { filePath: OTHER, slideIndex: 2 }, 0],
    ["the microphone, after a slide change", "request", { filePath: DECK, slideIndex: 3 }, 1],
    ["the microphone, after a deck change", "request", { filePath: OTHER, slideIndex: 2 }, 1],
  ])("starts no take on %s", async (_what, held, next, streams) => {
    const s = setup({ slides: { "2": entry() } });
    await settle();
    const answer = deferred<void>();
    const original = s.world.microphone.request;
    const waitFor = <T>(call: () => Promise<T>) => async () => (await answer.promise, call());
    if (held === "load") vi.mocked(s.commands.load).mockImplementation(waitFor(() => Promise.resolve({ data: b64("saved"), ext: "webm" })));
    else s.world.microphone.request = waitFor(original);
    // Continuing loads the saved recording first; re-recording asks for the microphone at once.
    const starting = held === "load" ? s.controller.record() : s.controller.rerecord();
    s.controller.show(next);
    answer.resolve();
    await starting;
    expect(s.tracks).toHaveLength(streams);
    expect(s.captures.filter((c) => c.started)).toEqual([]);
    // A capture opened for nothing lets its audio graph go.
    expect(s.captures.map((c) => c.stopped)).toEqual(held === "request" ? [true] : []);
    expect(s.tracks.every((track) => track.stop.mock.calls.length === 1)).toBe(true);
    expect(s.controller.state.recState).toBe("idle");
    expect(s.recordingFlag).toEqual([]);
    expect(s.saves).toEqual([]);
  });
});

function entry(duration_ms = 3_000) {
  return { duration_ms, recorded_at: "2026-03-01T09:30:00.000Z", ext: "webm" };
}
