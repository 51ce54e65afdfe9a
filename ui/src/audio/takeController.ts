// The takes of the slide the panel shows: recording one (fresh, or continuing the saved recording),
// ending it (by the user, by the recorder itself, by leaving the slide, at the length limit),
// saving it to the deck and slide it was started on, and the deck's list of recordings with the
// store's map behind the thumbnails' badges. No DOM: the panel hands in its world.
import type { AudioCommands, AudioList, SlideRef } from "./audioCommands";
import {
  base64ToBytes,
  bytesToBase64,
  describeMicError,
  MAX_RECORDING_SECONDS,
  type MergedRecording,
  mimeTypeForExt,
} from "./audioUtils";
import type { Capture } from "./capture";

export type RecState = "idle" | "recording" | "stopping" | "merging";
export type RecordMode = "fresh" | "continue";

export interface TakeState {
  recState: RecState;
  recordMode: RecordMode;
  /** Seconds shown while recording, with the saved part when continuing. */
  elapsed: number;
  /** The error box's text. */
  error: string | null;
  permissionDenied: boolean;
  /** The shown deck's recordings. */
  list: AudioList;
}

export interface MicStream {
  getTracks(): readonly { stop(): void }[];
}

export interface TakeMicrophone<S extends MicStream> {
  /** Why the page cannot record at all, or null. */
  unsupported(): string | null;
  request(): Promise<S>;
  /** A capture of one take on the stream, not started yet. */
  open(stream: S): Promise<Capture>;
}

export interface TakeClock {
  now(): number;
  /** Calls `tick` every `ms` until the answer is called. */
  every(ms: number, tick: () => void): () => void;
}

/** The store's map of slides with a recording, and the deck it belongs to. */
export interface RecordingMap {
  deck(): string | null;
  /** The map now belongs to the deck; another deck's entries go. */
  showDeck(deck: string): void;
  replace(available: Record<string, boolean>): void;
  mark(slide: number, available: boolean): void;
  has(slide: number): boolean;
}

export interface TakeWorld<S extends MicStream> {
  commands: AudioCommands;
  clock: TakeClock;
  microphone: TakeMicrophone<S>;
  recordings: RecordingMap;
  /** The store's flag of a running take and its slide. */
  setRecording(recording: boolean, slide?: number): void;
  merge(saved: Blob, next: Blob): Promise<MergedRecording>;
}

export const ELAPSED_TICK_MS = 250;
const MAX_RECORDING_MS = MAX_RECORDING_SECONDS * 1000;

interface SavedRecording {
  blob: Blob;
  durationMs: number;
}

interface Recorded extends SavedRecording {
  ext: string;
}

// A take belongs to the deck and slide it was started on, whatever happens to the panel after.
interface Take<S> {
  slide: SlideRef;
  mode: RecordMode;
  capture: Capture;
  stream: S;
  startedAt: number;
  saved: SavedRecording | null;
}

const sameSlide = (a: SlideRef, b: SlideRef) => a.filePath === b.filePath && a.slideIndex === b.slideIndex;
const stopTracks = (stream: MicStream | null) => stream?.getTracks().forEach((track) => track.stop());

export function createTakeController<S extends MicStream>(world: TakeWorld<S>, initial: SlideRef) {
  let shown = initial;
  let attached = false;
  let state: TakeState = { recState: "idle", recordMode: "fresh", elapsed: 0, error: null, permissionDenied: false, list: {} };
  const listeners = new Set<() => void>();
  let starting = false;
  let take: Take<S> | null = null;
  let stopTicks: (() => void) | null = null;
  // Takes ended and not stored yet.
  const endings = new Set<Promise<void>>();
  // Only the latest list request is applied: an earlier one may be for a deck left since.
  let listRequest = 0;

  const update = (change: Partial<TakeState>) => {
    state = { ...state, ...change };
    listeners.forEach((listener) => listener());
  };
  const fail = (error: string, permissionDenied = false) => update({ error, permissionDenied, recState: "idle" });

  async function loadList() {
    const request = ++listRequest;
    const deck = shown.filePath;
    world.recordings.showDeck(deck);
    try {
      const slides = await world.commands.list(deck);
      if (request !== listRequest || !attached) return;
      update({ list: slides });
      world.recordings.replace(Object.fromEntries(Object.keys(slides).map((key) => [key, true])));
    } catch (failure) {
      console.error("Failed to load audio availability:", failure);
    }
  }

  // The saved recording a continued take is joined to; null when the take starts fresh after all.
  async function savedRecording(slide: SlideRef): Promise<SavedRecording | "at limit" | null> {
    try {
      const [loaded, slides] = await Promise.all([world.commands.load(slide), world.commands.list(slide.filePath)]);
      const durationMs = slides[String(slide.slideIndex)]?.duration_ms ?? 0;
      if (durationMs >= MAX_RECORDING_MS) return "at limit";
      return { blob: new Blob([base64ToBytes(loaded.data)], { type: mimeTypeForExt(loaded.ext) }), durationMs };
    } catch (failure) {
      console.error("Failed to load existing audio for continue, falling back to fresh:", failure);
      return null;
    }
  }

  async function begin(slide: SlideRef, requested: RecordMode) {
    let mode = requested;
    update({ recordMode: mode, error: null, permissionDenied: false });
    const unsupported = world.microphone.unsupported();
    if (unsupported !== null) return fail(unsupported);
    let saved: SavedRecording | null = null;
    if (mode === "continue") {
      const found = await savedRecording(slide);
      if (found === "at limit") return fail("Recording already at maximum duration (10 minutes).");
      if (found === null) update({ recordMode: (mode = "fresh") });
      saved = found;
    }
    if (!attached || !sameSlide(shown, slide)) return;

    let stream: S | null = null;
    let capture: Capture;
    try {
      stream = await world.microphone.request();
      capture = await world.microphone.open(stream);
      // The slide (or the panel) went away while the microphone was being opened.
      if (!attached || !sameSlide(shown, slide)) {
        void capture.stop();
        stopTracks(stream);
        return update({ recState: "idle" });
      }
      capture.start();
    } catch (failure) {
      console.error("[AudioRecorder] Failed to start recording:", failure);
      stopTracks(stream);
      const described = describeMicError(failure);
      return fail(described.message, described.permissionDenied);
    }

    const startedAt = world.clock.now();
    const running: Take<S> = { slide, mode, capture, stream, startedAt, saved };
    take = running;
    const heldSeconds = Math.floor((saved?.durationMs ?? 0) / 1000);
    update({ recState: "recording", elapsed: heldSeconds });
    world.setRecording(true, slide.slideIndex);
    stopTicks = world.clock.every(ELAPSED_TICK_MS, () => {
      const seconds = Math.floor((world.clock.now() - startedAt) / 1000) + heldSeconds;
      update({ elapsed: seconds });
      if (seconds >= MAX_RECORDING_SECONDS) void end(running);
    });
    void capture.ended.then(() => end(running));
  }

  async function start(mode: RecordMode) {
    if (starting || take || state.recState !== "idle") return;
    starting = true;
    try {
      await begin(shown, mode);
    } finally {
      starting = false;
    }
  }

  // The take ends now, however it ends; it is then joined to the saved part and stored.
  function end(running: Take<S>): Promise<void> {
    if (take !== running) return Promise.resolve();
    const ending = finish(running);
    endings.add(ending);
    void ending.finally(() => endings.delete(ending));
    return ending;
  }

  async function finish(running: Take<S>) {
    take = null;
    stopTicks?.();
    stopTicks = null;
    const clockMs = Math.round(world.clock.now() - running.startedAt);
    update({ recState: "stopping" });
    try {
      // The length is the audio's own when the capture counts it: the player, the saved seconds
      // and a later continue all go by the audio, and the audio thread's time drifts from the
      // page's clock on a loaded machine.
      const captured = await running.capture.stop();
      // A take without audio (a recorder that captured nothing, a sound server gone before the
      // first samples) would replace the saved recording with an empty file.
      if (captured.blob.size === 0 || captured.durationMs === 0) {
        console.error("Failed to save audio:", "the recording is empty");
      } else {
        const recorded = { blob: captured.blob, durationMs: captured.durationMs ?? clockMs, ext: running.capture.ext };
        await store(running.slide, running.mode === "continue" && running.saved ? await join(running.saved, recorded) : recorded);
      }
    } catch (failure) {
      console.error("Failed to save audio:", failure);
    }
    stopTracks(running.stream);
    update({ recState: "idle" });
    if (attached) world.setRecording(false);
  }

  async function join(saved: SavedRecording, recorded: Recorded): Promise<Recorded> {
    update({ recState: "merging" });
    try {
      const merged = await world.merge(saved.blob, recorded.blob);
      return { ...merged, ext: "wav" };
    } catch (failure) {
      console.error("Failed to merge audio, saving new recording only:", failure);
      return recorded;
    }
  }

  async function store(slide: SlideRef, { blob, durationMs, ext }: Recorded) {
    const audioBase64 = bytesToBase64(new Uint8Array(await blob.arrayBuffer()));
    await world.commands.save({ ...slide, audioBase64, durationMs, ext });
    if (shown.filePath === slide.filePath) {
      const entry = { duration_ms: durationMs, recorded_at: new Date(world.clock.now()).toISOString(), ext };
      update({ list: { ...state.list, [String(slide.slideIndex)]: entry } });
    }
    if (world.recordings.deck() === slide.filePath) world.recordings.mark(slide.slideIndex, true);
  }

  // The record button: continues the slide's recording when it has one.
  const record = () => start(world.recordings.has(shown.slideIndex) ? "continue" : "fresh");
  const stop = async () => {
    if (take) await end(take);
  };

  async function exportRecording() {
    const slide = shown;
    try {
      const slides = await world.commands.list(slide.filePath);
      const ext = slides[String(slide.slideIndex)]?.ext ?? "webm";
      const destPath = await world.commands.chooseSavePath({
        defaultPath: `slide-${slide.slideIndex + 1}.${ext}`,
        filters: [{ name: "Audio", extensions: [ext] }],
      });
      if (destPath !== null) await world.commands.exportTo(slide, destPath);
    } catch (failure) {
      console.error("Failed to export audio:", failure);
    }
  }

  async function deleteRecording() {
    const slide = shown;
    try {
      await world.commands.remove(slide);
      world.recordings.mark(slide.slideIndex, false);
    } catch (failure) {
      console.error("Failed to delete audio:", failure);
    }
  }

  return {
    get state(): TakeState {
      return state;
    },
    subscribe(listener: () => void): () => void {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    /** The panel is shown; the answer is called when it goes away. A running take is then still
     * saved, without touching the panel or the store's recording flag. */
    attach(): () => void {
      attached = true;
      void loadList();
      return () => {
        attached = false;
        stopTicks?.();
        stopTicks = null;
        const running = take;
        if (running) {
          void end(running);
          stopTracks(running.stream);
        }
        world.setRecording(false);
      };
    },
    /** The shown deck or slide changed: a running take ends and is saved where it was started. */
    show(next: SlideRef) {
      if (sameSlide(next, shown)) return;
      const deckChanged = next.filePath !== shown.filePath;
      shown = next;
      if (take) void end(take);
      if (deckChanged && attached) void loadList();
    },
    record,
    rerecord: () => start("fresh"),
    stop,
    /** The program is ending: a running take ends as Stop ends it; settles once every take that
     * has ended is stored (or could not be). */
    async flush() {
      if (take) void end(take);
      await Promise.allSettled([...endings]);
    },
    /** The presenter's key: stops a running take, starts one when idle, else nothing. */
    async toggle() {
      if (state.recState === "recording") await stop();
      else if (state.recState === "idle") await record();
    },
    dismissError: () => update({ error: null, permissionDenied: false }),
    exportRecording,
    deleteRecording,
  };
}

export type TakeController = ReturnType<typeof createTakeController>;
