import { describe, expect, it, vi } from "vitest";
import {
  base64ToBytes,
  bytesToBase64,
  type DecodedAudio,
  describeMicError,
  encodeWav,
  formatClock,
  type MergeAudio,
  mergeRecordings,
  mimeTypeForExt,
  pickRecorderFormat,
} from "./audioUtils";

function pcm(sampleRate: number, channels: number[][]): DecodedAudio {
  const data = channels.map((c) => Float32Array.from(c));
  const length = data[0]?.length ?? 0;
  return {
    numberOfChannels: data.length,
    sampleRate,
    length,
    duration: length / sampleRate,
    getChannelData: (c) => data[c]!,
  };
}

async function wavView(blob: Blob) {
  const view = new DataView(await blob.arrayBuffer());
  const text = (offset: number) => String.fromCharCode(...new Uint8Array(view.buffer, offset, 4));
  return { view, text };
}

describe("encodeWav", () => {
  it("writes the 44-byte header for the audio's channels, rate and frames", async () => {
    const blob = encodeWav(pcm(44100, [[0, 0, 0], [0, 0, 0]]));
    expect(blob.type).toBe("audio/wav");
    expect(blob.size).toBe(44 + 3 * 2 * 2);
    const { view, text } = await wavView(blob);
    const header: [offset: number, read: () => unknown, expected: unknown][] = [
      [0, () => text(0), "RIFF"],
      [4, () => view.getUint32(4, true), 36 + 12],
      [8, () => text(8), "WAVE"],
      [12, () => text(12), "fmt "],
      [16, () => view.getUint32(16, true), 16],
      [20, () => view.getUint16(20, true), 1],
      [22, () => view.getUint16(22, true), 2],
      [24, () => view.getUint32(24, true), 44100],
      [28, () => view.getUint32(28, true), 44100 * 2 * 2],
      [32, () => view.getUint16(32, true), 4],
      [34, () => view.getUint16(34, true), 16],
      [36, () => text(36), "data"],
      [40, () => view.getUint32(40, true), 12],
    ];
    for (const [offset, read, expected] of header) expect([offset, read()]).toEqual([offset, expected]);
  });

  it("clamps, scales by 32768 below zero and 32767 above, truncates toward zero", async () => {
    const cases: [input: number, sample: number][] = [
      [0, 0],
      [1, 32767],
      [-1, -32768],
      [0.5, 16383],
      [-0.5, -16384],
      [2.5, 32767],
      [-7, -32768],
      [0.99999, 32766],
      [-0.00001, 0],
      [Number.NaN, 0],
    ];
    const { view } = await wavView(encodeWav(pcm(8000, [cases.map(([input]) => input)])));
    expect(view.getUint16(22, true)).toBe(1);
    cases.forEach(([input, sample], i) => expect([input, view.getInt16(44 + i * 2, true)]).toEqual([input, sample]));
  });

  it("interleaves the channels frame by frame, channel 0 first", async () => {
    const { view } = await wavView(encodeWav(pcm(8000, [[0.25, 0.5], [-0.25, -0.5], [1, -1]])));
    const samples = Array.from({ length: 6 }, (_, i) => view.getInt16(44 + i * 2, true));
    expect(samples).toEqual([8191, -8192, 32767, 16383, -16384, -32768]);
    expect(view.getUint32(28, true)).toBe(8000 * 3 * 2);
    expect(view.getUint16(32, true)).toBe(6);
  });

  it("writes an empty data chunk for no frames", async () => {
    const blob = encodeWav(pcm(48000, [[]]));
    const { view } = await wavView(blob);
    expect([blob.size, view.getUint32(4, true), view.getUint32(40, true)]).toEqual([44, 36, 0]);
  });
});

describe("describeMicError", () => {
  const permission = "Microphone access needs to be enabled for Kestrova in your system's sound and privacy settings.";
  it.each([
    ["NotAllowedError", permission, true],
    ["PermissionDeniedError", permission, true],
    ["SecurityError", permission, true],
    ["NotFoundError", "No microphone found. Please connect or enable an input device.", false],
    ["DevicesNotFoundError", "No microphone found. Please connect or enable an input device.", false],
    ["NotReadableError", "Microphone is in use by another app. Close it and try again.", false],
    ["TrackStartError", "Microphone is in use by another app. Close it and try again.", false],
    ["AbortError", "Microphone access was interrupted. Please try again.", false],
    // WebKitGTK's answer when the machine has no input device at all.
    ["OverconstrainedError", "No microphone found. Please connect or enable an input device.", false],
    ["NotSupportedError", "Recording failed: no such device", false],
  ])("names the browser's %s", (name, message, permissionDenied) => {
    expect(describeMicError(new DOMException("no such device", name))).toEqual({ message, permissionDenied });
  });

  it("names the browser's constraint failure where it is a type of its own", () => {
    class OverconstrainedError {
      readonly name = "OverconstrainedError";
      constructor(
        readonly constraint: string,
        readonly message: string,
      ) {}
    }
    vi.stubGlobal("OverconstrainedError", OverconstrainedError);
    try {
      expect(describeMicError(new OverconstrainedError("", "Invalid constraint"))).toEqual({
        message: "No microphone found. Please connect or enable an input device.",
        permissionDenied: false,
      });
      // The same name on anything else is no browser failure.
      expect(describeMicError({ name: "OverconstrainedError", message: "Invalid constraint" }).message).toBe(
        "Recording failed: [object Object]",
      );
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("looks up names only for the browser's exceptions, and shows anything else as it is", () => {
    const named = Object.assign(new Error("denied by script"), { name: "NotAllowedError" });
    const cases: [unknown, string][] = [
      [named, "Recording failed: denied by script"],
      [new TypeError("MediaRecorder is not a constructor"), "Recording failed: MediaRecorder is not a constructor"],
      ["plain text", "Recording failed: plain text"],
      [{ name: "NotAllowedError" }, "Recording failed: [object Object]"],
      [undefined, "Recording failed: undefined"],
    ];
    for (const [failure, message] of cases) {
      expect(describeMicError(failure)).toEqual({ message, permissionDenied: false });
    }
  });
});

describe("Base64", () => {
  it("round-trips every byte value, and more bytes than one slice", () => {
    const every = Uint8Array.from({ length: 256 }, (_, i) => i);
    const large = Uint8Array.from({ length: 100_003 }, (_, i) => (i * 7919) % 251);
    for (const bytes of [every, large, new Uint8Array()]) {
      expect(base64ToBytes(bytesToBase64(bytes))).toEqual(bytes);
    }
  });

  it("is standard Base64 with padding", () => {
    const cases: [string, string][] = [
      ["", ""],
      ["M", "TQ=="],
      ["Ma", "TWE="],
      ["Man", "TWFu"],
    ];
    for (const [text, encoded] of cases) expect(bytesToBase64(new TextEncoder().encode(text))).toBe(encoded);
    expect(bytesToBase64(Uint8Array.of(0xfb, 0xff, 0xbf))).toBe("+/+/");
  });

  it("refuses text that is not Base64", () => {
    expect(() => base64ToBytes("not base64!")).toThrow();
  });
});

describe("pickRecorderFormat", () => {
  const recorder = (...supported: string[]) => ({ isTypeSupported: (type: string) => supported.includes(type) });
  it.each([
    ["every type", recorder("audio/webm;codecs=opus", "audio/webm", "audio/mp4", "audio/ogg;codecs=opus"), true, "audio/webm;codecs=opus", "webm", "recorder"],
    ["plain webm", recorder("audio/webm", "audio/mp4"), true, "audio/webm", "webm", "recorder"],
    ["only mp4 (WebKitGTK)", recorder("audio/mp4"), true, "audio/wav", "wav", "pcm"],
    ["only mp4, and no worklets", recorder("audio/mp4"), false, "audio/mp4", "mp4", "recorder"],
    ["mp4 and ogg, and no worklets", recorder("audio/ogg;codecs=opus", "audio/mp4"), false, "audio/mp4", "mp4", "recorder"],
    ["only ogg, and no worklets", recorder("audio/ogg;codecs=opus"), false, "audio/ogg;codecs=opus", "ogg", "recorder"],
    ["none of the types", recorder("video/mp4"), true, "audio/wav", "wav", "pcm"],
    ["none, and no worklets", recorder(), false, "", "webm", "recorder"],
    ["no recorder", undefined, true, "audio/wav", "wav", "pcm"],
    ["nothing at all", undefined, false, "", "webm", "none"],
  ])("with %s", (_what, MediaRecorder, pcm, mimeType, ext, capture) => {
    expect(pickRecorderFormat({ MediaRecorder, pcm })).toEqual({ mimeType, ext, capture });
  });

  it("gives the player's type for each stored extension", () => {
    const cases = [
      ["mp4", "audio/mp4"],
      ["ogg", "audio/ogg"],
      ["wav", "audio/wav"],
      ["webm", "audio/webm"],
      ["flac", "audio/webm"],
    ];
    for (const [ext, type] of cases) expect(mimeTypeForExt(ext!)).toBe(type);
  });
});

// Decodes blobs by their text ("a", "b") to the buffers given, and renders by mixing the scheduled
// buffers into the frames at their start times.
function fakeAudio(buffers: Record<string, DecodedAudio>) {
  const log: string[] = [];
  const audio: MergeAudio = {
    decoder: () => ({
      async decodeAudioData(data) {
        const key = new TextDecoder().decode(data);
        const buffer = buffers[key];
        if (!buffer) throw new Error(`cannot decode ${key}`);
        return buffer;
      },
      async close() {
        log.push("closed");
      },
    }),
    renderer(channels, frames, sampleRate) {
      log.push(`render ${channels}x${frames}@${sampleRate}`);
      const out = Array.from({ length: channels }, () => new Float32Array(frames));
      const scheduled: { buffer: DecodedAudio; when: number }[] = [];
      return {
        destination: "out",
        createBufferSource() {
          const source = {
            buffer: null as unknown,
            connect: (to: unknown) => log.push(`connect ${String(to)}`),
            start: (when: number) => scheduled.push({ buffer: source.buffer as DecodedAudio, when }),
          };
          return source;
        },
        async startRendering() {
          for (const { buffer, when } of scheduled) {
            const at = Math.round(when * sampleRate);
            for (let c = 0; c < channels; c++) {
              // A mono source plays on every channel.
              const data = buffer.getChannelData(Math.min(c, buffer.numberOfChannels - 1));
              out[c]!.set(data, at);
            }
          }
          return pcm(sampleRate, out.map((c) => [...c]));
        },
      };
    },
  };
  return { audio, log };
}

describe("mergeRecordings", () => {
  it("renders the saved audio, then the take after it, with the larger channel count, as one WAV", async () => {
    const first = pcm(1000, [Array(300).fill(0.5)]);
    const second = pcm(1000, [Array(200).fill(-0.5), Array(200).fill(1)]);
    const { audio, log } = fakeAudio({ a: first, b: second });
    const merged = await mergeRecordings(new Blob(["a"]), new Blob(["b"]), audio);
    expect(merged.durationMs).toBe(500);
    expect(log).toEqual(["render 2x500@1000", "connect out", "connect out", "closed"]);
    const { view } = await wavView(merged.blob);
    expect([view.getUint16(22, true), view.getUint32(24, true), view.getUint32(40, true)]).toEqual([2, 1000, 500 * 4]);
    const frame = (i: number) => [view.getInt16(44 + i * 4, true), view.getInt16(46 + i * 4, true)];
    expect(frame(0)).toEqual([16383, 16383]);
    expect(frame(299)).toEqual([16383, 16383]);
    expect(frame(300)).toEqual([-16384, 32767]);
    expect(frame(499)).toEqual([-16384, 32767]);
  });

  it("rounds the rendered length to whole milliseconds", async () => {
    const { audio } = fakeAudio({ a: pcm(48000, [Array(1000).fill(0)]), b: pcm(48000, [Array(1000).fill(0)]) });
    expect((await mergeRecordings(new Blob(["a"]), new Blob(["b"]), audio)).durationMs).toBe(42);
  });

  it("closes the audio context when a take cannot be decoded", async () => {
    const { audio, log } = fakeAudio({ a: pcm(1000, [[0]]) });
    await expect(mergeRecordings(new Blob(["a"]), new Blob(["broken"]), audio)).rejects.toThrow("cannot decode broken");
    expect(log).toEqual(["closed"]);
  });
});

describe("formatClock", () => {
  it.each([
    [0, "00:00"],
    [75.9, "01:15"],
    [599.99, "09:59"],
    [600, "10:00"],
    [3600, "60:00"],
    [-1, "00:00"],
    [Number.NaN, "00:00"],
    [Number.POSITIVE_INFINITY, "00:00"],
  ])("%s seconds read %s", (seconds, text) => expect(formatClock(seconds)).toBe(text));
});
