// One take from the microphone, whichever way the page can record it: the media recorder, or a
// PCM capture through an audio worklet (one channel, the context's rate) written as WAV. The take
// controller sees only `Capture`.
import { encodeWav, type RecorderFormat } from "./audioUtils";
import { PCM_PROCESSOR_NAME, PCM_RENDERING, PCM_WORKLET_SOURCE } from "./pcmWorklet";

/** A finished take. */
export interface CapturedTake {
  blob: Blob;
  /** The length of the audio the blob holds, in whole milliseconds, when the capture counts it
   * (the PCM capture counts its samples); null when only the take's clock can tell. */
  durationMs: number | null;
}

export interface Capture {
  readonly ext: string;
  /** Throws when the capture cannot start; it then holds nothing of its own any more. */
  start(): void;
  /** Ends the take (once; later calls give the same take) and resolves with it. Also lets go of
   * a capture that never started. */
  stop(): Promise<CapturedTake>;
  /** Settles when the take ends: by `stop`, or by itself (the microphone went away). */
  readonly ended: Promise<void>;
}

// The recorder hands over what it has every second, so a crash loses at most that much.
const RECORDER_TIMESLICE_MS = 1000;

export async function openCapture(stream: MediaStream, format: RecorderFormat): Promise<Capture> {
  if (format.capture === "pcm") return openPcmCapture(stream);
  if (format.capture === "none") throw new Error("Audio recording not supported in this environment.");
  return openRecorderCapture(stream, format);
}

// An unplugged microphone, or one the system takes away, ends its track.
function trackEnded(stream: MediaStream): Promise<void> {
  return new Promise((resolve) => {
    for (const track of stream.getTracks()) track.addEventListener("ended", () => resolve(), { once: true });
  });
}

function openRecorderCapture(stream: MediaStream, format: RecorderFormat): Capture {
  const recorder = format.mimeType ? new MediaRecorder(stream, { mimeType: format.mimeType }) : new MediaRecorder(stream);
  const chunks: Blob[] = [];
  recorder.ondataavailable = (event) => {
    if (event.data.size > 0) chunks.push(event.data);
  };
  // The recorder also stops by itself, when the microphone goes away or it fails.
  const stopped = new Promise<Blob>((resolve) => {
    recorder.addEventListener(
      "stop",
      () => resolve(new Blob(chunks, { type: format.mimeType || recorder.mimeType || "audio/webm" })),
      { once: true },
    );
  });
  return {
    ext: format.ext,
    start: () => recorder.start(RECORDER_TIMESLICE_MS),
    // The recorder's pieces carry no length of their own that every format tells.
    stop() {
      if (recorder.state !== "inactive") recorder.stop();
      return stopped.then((blob) => ({ blob, durationMs: null }));
    },
    ended: Promise.race([stopped.then(() => {}), trackEnded(stream)]),
  };
}

// The worklet answers "done" after its last samples; should the audio thread never get to it (a
// suspended context, a sound server gone), the take ends with what has arrived.
const PCM_DONE_TIMEOUT_MS = 1500;

// When the sound server goes away (a desktop's sound service restarting), the audio thread waits
// on it for good: the worklet sends nothing more, while the microphone's track neither ends nor
// mutes, and closing the context then holds the page's thread for good. So a take that hears
// nothing from the worklet for this long ends by itself (a running take hears a block about three
// times a second), and the graph is let go of only once the worklet has answered "stop".
export const PCM_SILENT_WORKLET_MS = 5000;
const PCM_WATCH_MS = 500;

// Contexts whose worklet never answered "stop", or whose audio never got going: kept, so that
// nothing tears down a graph whose audio thread is stuck, and closed should the worklet answer
// after all.
const unanswered = new Set<AudioContext>();

// How long opening waits for each step of the audio getting going: the started context rendering,
// then the worklet rendering the microphone (it says so after its first quanta).
export const PCM_START_TIMEOUT_MS = 5000;
const PCM_RUNNING_POLL_MS = 20;
export const PCM_NOT_STARTED = "The audio system did not start. Please try again.";

// Whether the promise settles within the time.
async function within(ms: number, promise: Promise<unknown>): Promise<boolean> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  try {
    return await Promise.race([promise.then(() => true), new Promise<boolean>((resolve) => (timer = setTimeout(() => resolve(false), ms)))]);
  } finally {
    clearTimeout(timer);
  }
}

// Whether the context renders within the time: it says "running" and its clock has moved.
async function rendersWithin(context: AudioContext, ms: number): Promise<boolean> {
  const since = Date.now();
  const startedAt = context.currentTime;
  while (context.state !== "running" || context.currentTime <= startedAt) {
    if (Date.now() - since >= ms) return false;
    await new Promise((resolve) => setTimeout(resolve, PCM_RUNNING_POLL_MS));
  }
  return true;
}

// The audio thread keeps its own time: on a loaded machine it falls behind the page's clock and
// catches up later, and starting the context can hold the page up for a second. So the graph is
// built and running before the take starts, the take's first and last samples are the ones the
// worklet renders between "start" and "stop", and the take's length is what those samples hold.
// WebKitGTK changes the state of its audio output as a context starts, waiting for the render in
// progress, while a render through a worklet or a microphone can wait on the page's thread: the
// two then wait on each other for good. So the context is started, and renders, before the
// worklet or the microphone is part of it, and it is never resumed or suspended afterwards.
// There, too, an output can stay unstarted, so that nothing renders: opening then fails, rather
// than a take that counts on while it records nothing.
async function openPcmCapture(stream: MediaStream): Promise<Capture> {
  const context = new AudioContext();
  // A context whose audio thread may be stuck is kept rather than closed.
  let kept = false;
  try {
    await context.resume();
    if (!(await rendersWithin(context, PCM_START_TIMEOUT_MS))) {
      // Nothing tells if it ever starts: it is kept as it is.
      unanswered.add(context);
      kept = true;
      throw new Error(PCM_NOT_STARTED);
    }
    // The page's own scripts are one bundle, so the worklet comes from text.
    const url = URL.createObjectURL(new Blob([PCM_WORKLET_SOURCE], { type: "text/javascript" }));
    try {
      await context.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    const source = context.createMediaStreamSource(stream);
    const node = new AudioWorkletNode(context, PCM_PROCESSOR_NAME, {
      numberOfInputs: 1,
      numberOfOutputs: 1,
      outputChannelCount: [1],
      // The graph mixes the microphone down to one channel before the worklet sees it.
      channelCount: 1,
      channelCountMode: "explicit",
      channelInterpretation: "speakers",
    });
    const chunks: Float32Array[] = [];
    let heardAt = Date.now();
    let finish: () => void = () => {};
    const done = new Promise<void>((resolve) => (finish = resolve));
    let rendered: () => void = () => {};
    const running = new Promise<void>((resolve) => (rendered = resolve));
    node.port.onmessage = (event: MessageEvent) => {
      heardAt = Date.now();
      if (event.data instanceof Float32Array) chunks.push(event.data);
      else if (event.data === PCM_RENDERING) rendered();
      else if (event.data === "done") finish();
    };
    const release = () => {
      unanswered.delete(context);
      source.disconnect();
      node.disconnect();
      node.port.onmessage = null;
      return context.close().catch(() => {});
    };
    // Kept until the worklet shows that its audio thread got going after all.
    const keepUntil = (going: Promise<void>) => {
      unanswered.add(context);
      kept = true;
      void going.then(release);
    };
    source.connect(node);
    // The worklet writes no output: silence, but the graph pulls it every quantum.
    node.connect(context.destination);
    if (!(await within(PCM_START_TIMEOUT_MS, running))) {
      keepUntil(running);
      throw new Error(PCM_NOT_STARTED);
    }
    let take: Promise<CapturedTake> | null = null;
    let end: () => void = () => {};
    const ended = Promise.race([new Promise<void>((resolve) => (end = resolve)), trackEnded(stream)]);
    let watch: ReturnType<typeof setInterval> | undefined;
    return {
      ext: "wav",
      start() {
        node.port.postMessage("start");
        heardAt = Date.now();
        watch = setInterval(() => {
          if (Date.now() - heardAt >= PCM_SILENT_WORKLET_MS) end();
        }, PCM_WATCH_MS);
      },
      ended,
      stop() {
        end();
        clearInterval(watch);
        take ??= (async () => {
          node.port.postMessage("stop");
          const answered = await within(PCM_DONE_TIMEOUT_MS, done);
          const sampleRate = context.sampleRate;
          const samples = joinSamples(chunks);
          if (answered) await release();
          else keepUntil(done);
          const blob = encodeWav({ numberOfChannels: 1, sampleRate, length: samples.length, getChannelData: () => samples });
          return { blob, durationMs: Math.round((samples.length * 1000) / sampleRate) };
        })();
        return take;
      },
    };
  } catch (error) {
    if (!kept) await context.close().catch(() => {});
    throw error;
  }
}

function joinSamples(chunks: Float32Array[]): Float32Array {
  const all = new Float32Array(chunks.reduce((n, c) => n + c.length, 0));
  let offset = 0;
  for (const chunk of chunks) {
    all.set(chunk, offset);
    offset += chunk.length;
  }
  return all;
}
