// The recording routines that need no panel: formats, microphone error texts, Base64, the WAV
// encoder and the joining of two takes. Web Audio objects come in through small interfaces, so
// everything here runs (and is tested) without a browser.
import { PRODUCT_NAME } from "../config/settings";

/** The longest recording of one slide, over all its takes. */
export const MAX_RECORDING_SECONDS = 600;

/**
 * How a take is captured: the web view's media recorder, or our own PCM capture through Web
 * Audio (written as WAV), or nothing at all.
 */
export type CaptureKind = "recorder" | "pcm" | "none";

export interface RecorderFormat {
  /** The recorder's MIME type; empty when the recorder chooses. */
  mimeType: string;
  ext: string;
  capture: CaptureKind;
}

export const RECORDER_FORMATS: readonly { mimeType: string; ext: string }[] = [
  { mimeType: "audio/webm;codecs=opus", ext: "webm" },
  { mimeType: "audio/webm", ext: "webm" },
  { mimeType: "audio/mp4", ext: "mp4" },
  { mimeType: "audio/ogg;codecs=opus", ext: "ogg" },
];

export const PCM_FORMAT: RecorderFormat = { mimeType: "audio/wav", ext: "wav", capture: "pcm" };

/** What the page offers for capturing; read from the page itself unless a test gives it. */
export interface CaptureEnvironment {
  MediaRecorder?: { isTypeSupported(type: string): boolean };
  /** Web Audio with worklets, for the PCM capture. */
  pcm: boolean;
}

export function pageCaptureEnvironment(): CaptureEnvironment {
  const g = globalThis as unknown as Record<string, unknown>;
  return {
    MediaRecorder:
      typeof g.MediaRecorder === "function" ? (g.MediaRecorder as unknown as CaptureEnvironment["MediaRecorder"]) : undefined,
    pcm: typeof g.AudioContext === "function" && typeof g.AudioWorkletNode === "function",
  };
}

// The recorder's WebM types first, then our PCM capture, then the recorder's other types. WebKitGTK's
// recorder supports none of the WebM types, and at most "audio/mp4" (with GStreamer's bad plugins):
// its takes in fragments lose their last second and give the player a length of one second, while
// the PCM capture there is exact. Without both, the recorder chooses.
export function pickRecorderFormat(env: CaptureEnvironment = pageCaptureEnvironment()): RecorderFormat {
  const recorder = env.MediaRecorder;
  const supported = RECORDER_FORMATS.filter((format) => recorder?.isTypeSupported(format.mimeType));
  const webm = supported.find((format) => format.ext === "webm");
  if (webm) return { ...webm, capture: "recorder" };
  if (env.pcm) return PCM_FORMAT;
  if (supported[0]) return { ...supported[0], capture: "recorder" };
  return { mimeType: "", ext: "webm", capture: recorder ? "recorder" : "none" };
}

/** The player's type for a stored recording's extension. */
export function mimeTypeForExt(ext: string): string {
  switch (ext) {
    case "mp4":
      return "audio/mp4";
    case "ogg":
      return "audio/ogg";
    case "wav":
      return "audio/wav";
    default:
      return "audio/webm";
  }
}

export interface MicErrorDescription {
  message: string;
  permissionDenied: boolean;
}

export const MIC_PERMISSION_MESSAGE = `Microphone access needs to be enabled for ${PRODUCT_NAME} in your system's sound and privacy settings.`;

// WebKitGTK answers a request on a machine without any input device with "OverconstrainedError"
// ("Invalid constraint"): the page asks for nothing a microphone could fail to offer (its one
// channel is only a wish), so that failure means that no microphone is there.
const MIC_ERRORS: readonly [names: string[], message: string, permissionDenied: boolean][] = [
  [["NotAllowedError", "PermissionDeniedError", "SecurityError"], MIC_PERMISSION_MESSAGE, true],
  [
    ["NotFoundError", "DevicesNotFoundError", "OverconstrainedError"],
    "No microphone found. Please connect or enable an input device.",
    false,
  ],
  [["NotReadableError", "TrackStartError"], "Microphone is in use by another app. Close it and try again.", false],
  [["AbortError"], "Microphone access was interrupted. Please try again.", false],
];

// The browser's own failures: its exceptions, and its unsatisfiable-constraint failure where that
// is a type of its own.
function isBrowserFailure(failure: unknown): failure is { name: string; message: string } {
  const g = globalThis as { DOMException?: unknown; OverconstrainedError?: unknown };
  return [g.DOMException, g.OverconstrainedError].some((type) => typeof type === "function" && failure instanceof type);
}

// Only the browser's own failures are named reliably; anything else is shown as it is.
export function describeMicError(failure: unknown): MicErrorDescription {
  if (isBrowserFailure(failure)) {
    const known = MIC_ERRORS.find(([names]) => names.includes(failure.name));
    if (known) return { message: known[1], permissionDenied: known[2] };
  }
  const text = failure instanceof Error || isBrowserFailure(failure) ? failure.message : String(failure);
  return { message: `Recording failed: ${text}`, permissionDenied: false };
}

// Large recordings are turned into text in slices; one call per byte would take seconds.
const SLICE = 0x8000;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = "";
  for (let i = 0; i < bytes.length; i += SLICE) {
    binary += String.fromCharCode(...bytes.subarray(i, i + SLICE));
  }
  return btoa(binary);
}

/** Throws on text that is not Base64. */
export function base64ToBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Decoded audio, as Web Audio's AudioBuffer offers it. */
export interface PcmAudio {
  readonly numberOfChannels: number;
  readonly sampleRate: number;
  readonly length: number;
  getChannelData(channel: number): Float32Array;
}

const WAV_HEADER_BYTES = 44;

/** 16-bit PCM WAV of the audio, channels interleaved frame by frame. */
export function encodeWav(audio: PcmAudio): Blob {
  const channels = audio.numberOfChannels;
  const frames = audio.length;
  const dataSize = frames * channels * 2;
  const view = new DataView(new ArrayBuffer(WAV_HEADER_BYTES + dataSize));
  const text = (offset: number, value: string) => {
    for (let i = 0; i < value.length; i++) view.setUint8(offset + i, value.charCodeAt(i));
  };
  text(0, "RIFF");
  view.setUint32(4, 36 + dataSize, true);
  text(8, "WAVE");
  text(12, "fmt ");
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, channels, true);
  view.setUint32(24, audio.sampleRate, true);
  view.setUint32(28, audio.sampleRate * channels * 2, true);
  view.setUint16(32, channels * 2, true);
  view.setUint16(34, 16, true);
  text(36, "data");
  view.setUint32(40, dataSize, true);

  const data = Array.from({ length: channels }, (_, c) => audio.getChannelData(c));
  let offset = WAV_HEADER_BYTES;
  for (let frame = 0; frame < frames; frame++) {
    for (let c = 0; c < channels; c++) {
      const sample = Math.max(-1, Math.min(1, data[c]![frame]!));
      // Math.trunc, and NaN becomes 0 through the Int16 conversion.
      view.setInt16(offset, Math.trunc(sample < 0 ? sample * 32768 : sample * 32767), true);
      offset += 2;
    }
  }
  return new Blob([view.buffer], { type: "audio/wav" });
}

export interface DecodedAudio extends PcmAudio {
  readonly duration: number;
}

/** The parts of Web Audio that joining two takes needs. */
export interface MergeAudio {
  decoder(): { decodeAudioData(data: ArrayBuffer): Promise<DecodedAudio>; close(): Promise<void> };
  renderer(
    channels: number,
    frames: number,
    sampleRate: number,
  ): {
    readonly destination: unknown;
    createBufferSource(): { buffer: unknown; connect(destination: unknown): unknown; start(when: number): void };
    startRendering(): Promise<DecodedAudio>;
  };
}

export const webMergeAudio: MergeAudio = {
  decoder: () => new AudioContext() as unknown as ReturnType<MergeAudio["decoder"]>,
  renderer: (channels, frames, sampleRate) =>
    new OfflineAudioContext(channels, frames, sampleRate) as unknown as ReturnType<MergeAudio["renderer"]>,
};

export interface MergedRecording {
  blob: Blob;
  durationMs: number;
}

/** The saved recording followed by the new take, as one WAV. */
export async function mergeRecordings(saved: Blob, next: Blob, audio: MergeAudio = webMergeAudio): Promise<MergedRecording> {
  const decoder = audio.decoder();
  try {
    const first = await decoder.decodeAudioData(await saved.arrayBuffer());
    const second = await decoder.decodeAudioData(await next.arrayBuffer());
    const channels = Math.max(first.numberOfChannels, second.numberOfChannels);
    const renderer = audio.renderer(channels, first.length + second.length, first.sampleRate);
    const parts: [DecodedAudio, number][] = [
      [first, 0],
      [second, first.duration],
    ];
    for (const [buffer, when] of parts) {
      const source = renderer.createBufferSource();
      source.buffer = buffer;
      source.connect(renderer.destination);
      source.start(when);
    }
    const rendered = await renderer.startRendering();
    return { blob: encodeWav(rendered), durationMs: Math.round(rendered.duration * 1000) };
  } finally {
    await decoder.close().catch(() => {});
  }
}

/** Minutes and seconds, both rounded down: "01:15". */
export function formatClock(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return "00:00";
  const whole = Math.floor(seconds);
  const pad = (n: number) => String(n).padStart(2, "0");
  return `${pad(Math.floor(whole / 60))}:${pad(whole % 60)}`;
}
