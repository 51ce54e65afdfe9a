import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostBridge, setBridge } from "../shell/bridge";
import { deferred, installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { useAppStore } from "../store/appStore";
import { AudioPracticePanel } from "./AudioPracticePanel";
import { bytesToBase64, mergeRecordings } from "./audioUtils";

vi.mock("./audioUtils", async (original) => ({
  ...(await original<typeof import("./audioUtils")>()),
  mergeRecordings: vi.fn(),
}));

const DECK = "/decks/talk.html";
const TAKE = "take-bytes";
const b64 = (text: string) => bytesToBase64(new TextEncoder().encode(text));

// A recorder whose stop the test may hold back; its take is the text TAKE.
class FakeRecorder {
  static instances: FakeRecorder[] = [];
  static supported = ["audio/webm;codecs=opus"];
  static holdStop = false;
  static startFailure: Error | null = null;
  static isTypeSupported = (type: string) => FakeRecorder.supported.includes(type);
  state: "inactive" | "recording" = "inactive";
  timeslice = 0;
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  private stopListeners: (() => void)[] = [];
  constructor(
    readonly stream: unknown,
    readonly options?: { mimeType?: string },
  ) {
    FakeRecorder.instances.push(this);
  }
  get mimeType() {
    return this.options?.mimeType ?? "";
  }
  addEventListener(type: string, listener: () => void) {
    if (type === "stop") this.stopListeners.push(listener);
  }
  start(timeslice: number) {
    if (FakeRecorder.startFailure) throw FakeRecorder.startFailure;
    this.state = "recording";
    this.timeslice = timeslice;
  }
  stop() {
    this.state = "inactive";
    if (!FakeRecorder.holdStop) this.finish();
  }
  // The microphone went away: the recorder stops without being asked.
  stopByItself() {
    this.state = "inactive";
    this.finish();
  }
  finish() {
    this.ondataavailable?.({ data: new Blob([TAKE]) });
    this.ondataavailable?.({ data: new Blob([]) });
    this.stopListeners.forEach((listener) => listener());
  }
}

// The player: plays at once, reports a duration the test sets.
class FakeAudio {
  static last: FakeAudio | null = null;
  duration = Number.NaN;
  currentTime = 0;
  paused = true;
  onloadedmetadata: (() => void) | null = null;
  ondurationchange: (() => void) | null = null;
  ontimeupdate: (() => void) | null = null;
  onended: (() => void) | null = null;
  src = "";
  constructor() {
    FakeAudio.last = this;
  }
  async play() {
    this.paused = false;
  }
  pause() {
    this.paused = true;
  }
  removeAttribute() {}
}

let bridge: FakeBridge;
let slides: Record<string, { duration_ms: number; recorded_at: string; ext: string }>;
let tracks: { stop: ReturnType<typeof vi.fn> }[];
let getUserMedia: ReturnType<typeof vi.fn>;

beforeEach(() => {
  bridge = installFakeBridge();
  slides = {};
  bridge.answer("list_audio_slides", () => slides);
  bridge.answer("save_audio", () => null);
  bridge.answer("delete_audio", () => null);
  bridge.answer("export_audio", () => null);
  bridge.answer("open_microphone_settings", () => null);
  bridge.answer("load_audio", () => ({ data: b64("saved-bytes"), ext: "webm" }));
  FakeRecorder.instances = [];
  FakeRecorder.supported = ["audio/webm;codecs=opus"];
  FakeRecorder.holdStop = false;
  FakeRecorder.startFailure = null;
  tracks = [];
  getUserMedia = vi.fn(async () => {
    const track = Object.assign(new EventTarget(), { stop: vi.fn() });
    tracks.push(track);
    return { getTracks: () => [track] };
  });
  vi.stubGlobal("MediaRecorder", FakeRecorder);
  vi.stubGlobal("Audio", FakeAudio);
  Object.defineProperty(navigator, "mediaDevices", { value: { getUserMedia }, configurable: true });
  URL.createObjectURL = vi.fn(() => "blob:fake");
  URL.revokeObjectURL = vi.fn();
  useAppStore.setState({ audio: { ...useAppStore.getState().audio, audioAvailable: { stale: true } } });
  vi.mocked(mergeRecordings).mockReset();
});

afterEach(() => {
  cleanup();
  setBridge(hostBridge);
  vi.unstubAllGlobals();
  vi.useRealTimers();
  Reflect.deleteProperty(navigator, "mediaDevices");
});

const settle = () => act(async () => {});
const slot = (name: string) => document.querySelector<HTMLElement>(`[data-slot=${name}]`);
const click = async (name: string) => {
  const element = slot(name);
  if (!element) throw new Error(`no ${name}`);
  fireEvent.click(element);
  await settle();
};
const recState = () => slot("audio-practice-panel")!.dataset.recState;
const calls = (command: string) => bridge.calls.filter((c) => c.command === command).map((c) => c.args);
const available = () => useAppStore.getState().audio.audioAvailable;

async function show(slideIndex = 0) {
  const view = render(<AudioPracticePanel filePath={DECK} slideIndex={slideIndex} />);
  await settle();
  return {
    ...view,
    slide: async (index: number) => {
      view.rerender(<AudioPracticePanel filePath={DECK} slideIndex={index} />);
      await settle();
    },
  };
}

describe("AudioPracticePanel", () => {
  it("loads the deck's recordings into the badge map and shows the slide's saved length", async () => {
    slides = { "1": { duration_ms: 75_900, recorded_at: "2026-03-01T09:30:00Z", ext: "wav" } };
    const view = await show(0);
    expect(available()).toEqual({ "1": true });
    expect(slot("audio-status")!.textContent).toBe("No recording");
    expect(slot("audio-record")!.title).toBe("Record (R)");
    expect(slot("audio-rerecord")).toBeNull();
    expect(slot("audio-play")).toBeNull();

    await view.slide(1);
    expect(slot("audio-time")!.textContent).toBe("01:15");
    expect(slot("audio-record")!.title).toBe("Continue recording (R)");
    for (const name of ["audio-rerecord", "audio-play", "audio-download", "audio-delete"]) expect(slot(name)).not.toBeNull();
    expect(calls("list_audio_slides")).toEqual([{ filePath: DECK }]);
  });

  it("keeps the deck's map when its list cannot be read again, and drops another deck's", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    slides = { "1": { duration_ms: 1_000, recorded_at: "x", ext: "webm" } };
    (await show()).unmount();
    bridge.answer("list_audio_slides", rejectWith("Failed to parse audio meta: bad"));
    // Shown again (after zen mode): the badges stay.
    (await show()).unmount();
    expect(available()).toEqual({ "1": true });
    expect(log).toHaveBeenCalledWith("Failed to load audio availability:", "Failed to parse audio meta: bad");
    render(<AudioPracticePanel filePath="/decks/other.html" slideIndex={0} />);
    await settle();
    expect(available()).toEqual({});
  });

  it("records a fresh take and saves it with the recorder's extension, then shows it", async () => {
    await show(2);
    await click("audio-record");
    expect(getUserMedia).toHaveBeenCalledWith({ audio: { channelCount: 1 } });
    expect(FakeRecorder.instances[0]!.options).toEqual({ mimeType: "audio/webm;codecs=opus" });
    expect(FakeRecorder.instances[0]!.timeslice).toBe(1000);
    expect(recState()).toBe("recording");
    expect(slot("audio-time")!.textContent).toBe("REC 00:00");
    expect(useAppStore.getState().audio).toMatchObject({ isRecording: true, recordingSlide: 2 });
    expect(slot("audio-record")).toBeNull();

    await click("audio-stop-recording");
    const [saved] = calls("save_audio");
    expect(saved).toMatchObject({ filePath: DECK, slideIndex: 2, audioBase64: b64(TAKE), ext: "webm" });
    expect(Number.isInteger(saved!.durationMs)).toBe(true);
    expect(recState()).toBe("idle");
    expect(available()["2"]).toBe(true);
    expect(useAppStore.getState().audio.isRecording).toBe(false);
    expect(tracks[0]!.stop).toHaveBeenCalled();
    expect(slot("audio-record")!.title).toBe("Continue recording (R)");
  });

  it("saves a take to the slide it was started on when the slide changes", async () => {
    const view = await show(0);
    await click("audio-record");
    await view.slide(3);
    expect(calls("save_audio").map((a) => a.slideIndex)).toEqual([0]);
    expect(available()).toEqual({ "0": true });
    expect(recState()).toBe("idle");
  });

  it("continues a saved take: merges to WAV with the summed length", async () => {
    slides = { "0": { duration_ms: 4_000, recorded_at: "2026-03-01T09:30:00Z", ext: "webm" } };
    vi.mocked(mergeRecordings).mockResolvedValue({ blob: new Blob(["merged"]), durationMs: 5_250 });
    await show(0);
    await click("audio-record");
    expect(calls("load_audio")).toEqual([{ filePath: DECK, slideIndex: 0 }]);
    expect(slot("audio-time")!.textContent).toBe("REC+ 00:04");
    await click("audio-stop-recording");
    const [savedBlob, take] = vi.mocked(mergeRecordings).mock.calls[0]!;
    expect([await savedBlob.text(), savedBlob.type, await take.text()]).toEqual(["saved-bytes", "audio/webm", TAKE]);
    expect(calls("save_audio")[0]).toMatchObject({ audioBase64: b64("merged"), durationMs: 5_250, ext: "wav" });
    expect(slot("audio-time")!.textContent).toBe("00:05");
  });

  it("saves the take alone when merging fails, and records fresh when the saved one cannot load", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    slides = { "0": { duration_ms: 4_000, recorded_at: "2026-03-01T09:30:00Z", ext: "webm" } };
    vi.mocked(mergeRecordings).mockRejectedValue(new Error("undecodable"));
    await show(0);
    await click("audio-record");
    await click("audio-stop-recording");
    expect(calls("save_audio")[0]).toMatchObject({ audioBase64: b64(TAKE), ext: "webm" });
    expect(log).toHaveBeenCalledWith("Failed to merge audio, saving new recording only:", expect.any(Error));

    bridge.answer("load_audio", rejectWith("Failed to read audio file: gone"));
    await click("audio-record");
    expect(slot("audio-time")!.textContent).toBe("REC 00:00");
    await click("audio-stop-recording");
    expect(vi.mocked(mergeRecordings)).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith(
      "Failed to load existing audio for continue, falling back to fresh:",
      "Failed to read audio file: gone",
    );
  });

  it("refuses to continue a recording at the limit, and stops one that reaches it", async () => {
    slides = { "0": { duration_ms: 600_000, recorded_at: "x", ext: "wav" }, "1": { duration_ms: 599_500, recorded_at: "x", ext: "wav" } };
    vi.mocked(mergeRecordings).mockResolvedValue({ blob: new Blob(["merged"]), durationMs: 600_500 });
    const view = await show(0);
    await click("audio-record");
    expect(slot("audio-error-message")!.textContent).toBe("Recording already at maximum duration (10 minutes).");
    expect(getUserMedia).not.toHaveBeenCalled();
    expect(slot("audio-open-settings")).toBeNull();

    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    await view.slide(1);
    await click("audio-record");
    expect(slot("audio-error")).toBeNull();
    expect(slot("audio-time")!.textContent).toBe("REC+ 09:59");
    await act(() => vi.advanceTimersByTimeAsync(750));
    expect(recState()).toBe("recording");
    await act(() => vi.advanceTimersByTimeAsync(250));
    expect(calls("save_audio")).toEqual([expect.objectContaining({ slideIndex: 1, durationMs: 600_500, ext: "wav" })]);
    expect(recState()).toBe("idle");
  });

  it("does nothing on the key while saving, and stops or starts otherwise", async () => {
    await show(0);
    const key = () => act(async () => useAppStore.getState().triggerToggleRecording());
    await key();
    expect(recState()).toBe("recording");
    FakeRecorder.holdStop = true;
    await key();
    expect(recState()).toBe("stopping");
    expect(slot("audio-stop-recording")!.hasAttribute("disabled")).toBe(true);
    await key();
    expect(FakeRecorder.instances).toHaveLength(1);
    FakeRecorder.instances[0]!.finish();
    await settle();
    expect(recState()).toBe("idle");
    expect(calls("save_audio")).toHaveLength(1);
    await key();
    expect(recState()).toBe("recording");
    expect(FakeRecorder.instances).toHaveLength(2);
  });

  it.each([
    ["denied", "NotAllowedError", "Microphone access needs to be enabled for Kestrova in your system's sound and privacy settings.", true],
    ["missing", "NotFoundError", "No microphone found. Please connect or enable an input device.", false],
  ])("shows a %s microphone in the error box", async (_what, name, message, offersSettings) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    getUserMedia.mockRejectedValue(new DOMException("no", name));
    await show(0);
    await click("audio-record");
    expect(recState()).toBe("idle");
    expect(slot("audio-error-message")!.textContent).toBe(message);
    expect(slot("audio-open-settings") !== null).toBe(offersSettings);
    expect(log).toHaveBeenCalledWith("[AudioRecorder] Failed to start recording:", expect.any(DOMException));
    if (offersSettings) {
      await click("audio-open-settings");
      expect(calls("open_microphone_settings")).toHaveLength(1);
    }
    await click("audio-dismiss");
    expect(slot("audio-error")).toBeNull();
  });

  it.each([
    ["no media devices", () => Reflect.deleteProperty(navigator, "mediaDevices"), "Microphone access not available in this environment."],
    ["no way to record", () => vi.stubGlobal("MediaRecorder", undefined), "Audio recording not supported in this environment."],
  ])("explains %s", async (_what, take, message) => {
    take();
    await show(0);
    await click("audio-record");
    expect(slot("audio-error-message")!.textContent).toBe(message);
    expect(getUserMedia).not.toHaveBeenCalled();
  });

  it("saves a take whose recorder stopped by itself, with its length up to that moment", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval", "Date"] });
    await show(1);
    await click("audio-record");
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(slot("audio-time")!.textContent).toBe("REC 00:03");
    FakeRecorder.instances[0]!.stopByItself();
    await settle();
    await act(() => vi.advanceTimersByTimeAsync(5_000));
    expect(calls("save_audio")).toEqual([expect.objectContaining({ filePath: DECK, slideIndex: 1, durationMs: 3_000 })]);
    expect(recState()).toBe("idle");
    expect(useAppStore.getState().audio.isRecording).toBe(false);
    expect(tracks[0]!.stop).toHaveBeenCalled();
    expect(available()["1"]).toBe(true);
  });

  it("closes the microphone and shows the error box when the capture cannot start", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    FakeRecorder.startFailure = new Error("the device went away");
    await show(0);
    await click("audio-record");
    expect(recState()).toBe("idle");
    expect(slot("audio-error-message")!.textContent).toBe("Recording failed: the device went away");
    expect(slot("audio-open-settings")).toBeNull();
    expect(tracks[0]!.stop).toHaveBeenCalled();
    expect(useAppStore.getState().audio.isRecording).toBe(false);
    expect(log).toHaveBeenCalledWith("[AudioRecorder] Failed to start recording:", FakeRecorder.startFailure);
    expect(calls("save_audio")).toEqual([]);
    // The record button works again.
    FakeRecorder.startFailure = null;
    await click("audio-record");
    expect(recState()).toBe("recording");
  });

  it("does not save an empty take over the saved recording", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    FakeRecorder.holdStop = true;
    await show(0);
    await click("audio-record");
    await click("audio-stop-recording");
    const recorder = FakeRecorder.instances[0]!;
    recorder.ondataavailable = null;
    recorder.finish();
    await settle();
    expect(calls("save_audio")).toEqual([]);
    expect(recState()).toBe("idle");
    expect(log).toHaveBeenCalledWith("Failed to save audio:", "the recording is empty");
  });

  it("deletes only after the inline confirmation", async () => {
    slides = { "0": { duration_ms: 2_000, recorded_at: "x", ext: "webm" } };
    await show(0);
    await click("audio-delete");
    expect(slot("audio-delete")).toBeNull();
    expect(slot("audio-delete-confirm")!.textContent).toBe("Delete");
    await click("audio-delete-cancel");
    expect(calls("delete_audio")).toEqual([]);
    expect(slot("audio-delete")).not.toBeNull();

    await click("audio-delete");
    await click("audio-delete-confirm");
    expect(calls("delete_audio")).toEqual([{ filePath: DECK, slideIndex: 0 }]);
    expect(available()["0"]).toBe(false);
    expect(slot("audio-status")!.textContent).toBe("No recording");
  });

  it("keeps the recording marked when deleting fails", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    slides = { "0": { duration_ms: 2_000, recorded_at: "x", ext: "webm" } };
    bridge.answer("delete_audio", rejectWith("Failed to delete audio file: busy"));
    await show(0);
    await click("audio-delete");
    await click("audio-delete-confirm");
    expect(available()["0"]).toBe(true);
    expect(slot("audio-delete-confirm")).toBeNull();
  });

  it("exports through the save dialog with the slide's name and extension", async () => {
    slides = { "2": { duration_ms: 2_000, recorded_at: "x", ext: "wav" } };
    const answers: (string | null)[] = [null, "/out/narration.wav"];
    bridge.answer("plugin:dialog|save", () => answers.shift());
    const view = await show(2);
    await click("audio-download");
    expect(bridge.calls.find((c) => c.command === "plugin:dialog|save")!.args).toEqual({
      options: { defaultPath: "slide-3.wav", filters: [{ name: "Audio", extensions: ["wav"] }] },
    });
    expect(calls("export_audio")).toEqual([]);
    await click("audio-download");
    expect(calls("export_audio")).toEqual([{ filePath: DECK, slideIndex: 2, destPath: "/out/narration.wav" }]);

    // A slide the list does not know (a recording of an earlier version) is offered as webm.
    useAppStore.getState().markAudioAvailable(4, true);
    await view.slide(4);
    await click("audio-download");
    expect(calls("plugin:dialog|save")[2]).toEqual({
      options: { defaultPath: "slide-5.webm", filters: [{ name: "Audio", extensions: ["webm"] }] },
    });
  });

  it("plays, pauses, resumes, seeks and stops the slide's recording", async () => {
    slides = { "0": { duration_ms: 8_000, recorded_at: "x", ext: "wav" } };
    bridge.answer("load_audio", () => ({ data: b64("wav-bytes"), ext: "wav" }));
    const view = await show(0);
    // No duration yet: a click on the bar starts playback.
    await click("audio-seek");
    const audio = FakeAudio.last!;
    expect(slot("audio-practice-panel")!.dataset.playState).toBe("playing");
    expect(useAppStore.getState().audio.isPlaying).toBe(true);
    audio.duration = 8;
    act(() => audio.onloadedmetadata!());
    audio.currentTime = 2.5;
    act(() => audio.ontimeupdate!());
    expect(slot("audio-time")!.textContent).toBe("00:02");
    expect(slot("audio-seek-fill")!.style.width).toBe("31.25%");

    await click("audio-play");
    expect([audio.paused, slot("audio-play")!.title]).toEqual([true, "Play"]);
    await click("audio-play");
    expect([audio.paused, slot("audio-play")!.title]).toEqual([false, "Pause"]);

    const bar = slot("audio-seek")!;
    bar.getBoundingClientRect = () => ({ left: 100, width: 200 }) as DOMRect;
    fireEvent.click(bar, { clientX: 250 });
    expect(audio.currentTime).toBe(6);
    fireEvent.click(bar, { clientX: 900 });
    expect(audio.currentTime).toBe(8);

    await click("audio-stop-playback");
    expect([audio.paused, audio.currentTime, slot("audio-stop-playback")]).toEqual([true, 0, null]);
    expect(slot("audio-time")!.textContent).toBe("00:08");

    // A new slide drops the old slide's player: its bar starts a new one.
    await click("audio-play");
    await view.slide(1);
    expect(audio.paused).toBe(true);
    expect(useAppStore.getState().audio.isPlaying).toBe(false);
    useAppStore.getState().markAudioAvailable(1, true);
    await settle();
    await click("audio-seek");
    expect(FakeAudio.last).not.toBe(audio);
    expect(calls("load_audio").at(-1)).toEqual({ filePath: DECK, slideIndex: 1 });
  });

  it("saves a running take when the panel goes away", async () => {
    const view = await show(1);
    await click("audio-record");
    view.unmount();
    await settle();
    expect(calls("save_audio").map((a) => a.slideIndex)).toEqual([1]);
    expect(available()["1"]).toBe(true);
    expect(tracks[0]!.stop).toHaveBeenCalled();
    expect(useAppStore.getState().audio.isRecording).toBe(false);
  });

  it("collapses to its header", async () => {
    await show(0);
    expect(slot("audio-header")!.textContent).toBe("Audio Practiceexpand_less");
    await click("audio-header");
    expect(slot("audio-body")).toBeNull();
    expect(slot("audio-header")!.textContent).toBe("Audio Practiceexpand_more");
  });

  it("drops a list answer for a deck that was left", async () => {
    const first = deferred<unknown>();
    bridge.answer("list_audio_slides", ({ filePath }) => (filePath === DECK ? first.promise : { "5": {} }));
    const view = await show(0);
    view.rerender(<AudioPracticePanel filePath="/decks/other.html" slideIndex={0} />);
    await settle();
    first.resolve({ "0": { duration_ms: 1, recorded_at: "x", ext: "webm" } });
    await settle();
    expect(available()).toEqual({ "5": true });
  });
});
