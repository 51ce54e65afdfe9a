import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PCM_FORMAT } from "./audioUtils";
import { openCapture } from "./capture";
import { PCM_PROCESSOR_NAME } from "./pcmWorklet";

// Web Audio as far as the PCM capture uses it. The worklet node answers "stop" with what the test
// queued in `answer`.
class FakeNode {
  connectedTo: unknown[] = [];
  connect(target: unknown) {
    if (FakeAudioContext.connectFailure) throw FakeAudioContext.connectFailure;
    this.connectedTo.push(target);
  }
  disconnect() {
    this.connectedTo = [];
  }
}

class FakeWorkletNode extends FakeNode {
  static last: FakeWorkletNode | null = null;
  answer: unknown[] = [];
  posted: unknown[] = [];
  readonly port = {
    onmessage: null as ((event: { data: unknown }) => void) | null,
    postMessage: (message: unknown) => {
      this.posted.push(message);
      if (message === "stop") for (const data of this.answer) this.port.onmessage?.({ data });
    },
  };
  constructor(
    readonly context: FakeAudioContext,
    readonly name: string,
    readonly options: Record<string, unknown>,
  ) {
    super();
    FakeWorkletNode.last = this;
  }
}

class FakeAudioContext {
  static last: FakeAudioContext | null = null;
  static moduleFailure: unknown = null;
  static connectFailure: unknown = null;
  readonly sampleRate = 44_100;
  readonly destination = { kind: "destination" };
  readonly source = new FakeNode();
  state: "suspended" | "running" | "closed" = "suspended";
  streams: unknown[] = [];
  modules: string[] = [];
  readonly audioWorklet = {
    addModule: async (url: string) => {
      this.modules.push(url);
      if (FakeAudioContext.moduleFailure) throw FakeAudioContext.moduleFailure;
    },
  };
  constructor() {
    FakeAudioContext.last = this;
  }
  createMediaStreamSource(stream: unknown) {
    this.streams.push(stream);
    return this.source;
  }
  async resume() {
    this.state = "running";
  }
  async close() {
    this.state = "closed";
  }
}

function fakeStream() {
  const track = Object.assign(new EventTarget(), { stop: vi.fn() });
  return { track, stream: { getTracks: () => [track] } as unknown as MediaStream };
}

const open = (stream = fakeStream().stream) => openCapture(stream, PCM_FORMAT);
const context = () => FakeAudioContext.last!;
const node = () => FakeWorkletNode.last!;
const settled = async (promise: Promise<unknown>) =>
  Promise.race([promise.then(() => true), new Promise((resolve) => setTimeout(() => resolve(false), 0))]);

async function wavOf(blob: Blob) {
  const view = new DataView(await blob.arrayBuffer());
  const samples = Array.from({ length: view.getUint32(40, true) / 2 }, (_, i) => view.getInt16(44 + i * 2, true));
  return { type: blob.type, channels: view.getUint16(22, true), sampleRate: view.getUint32(24, true), samples };
}

beforeEach(() => {
  FakeAudioContext.moduleFailure = null;
  FakeAudioContext.connectFailure = null;
  FakeWorkletNode.last = null;
  vi.stubGlobal("AudioContext", FakeAudioContext);
  vi.stubGlobal("AudioWorkletNode", FakeWorkletNode);
  URL.createObjectURL = vi.fn(() => "blob:worklet");
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("the PCM capture", () => {
  it("loads the worklet, starts the graph, and ends with one channel of WAV at the context's rate", async () => {
    const { stream } = fakeStream();
    const capture = await open(stream);
    expect(capture.ext).toBe("wav");
    expect(context().modules).toEqual(["blob:worklet"]);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:worklet");
    expect(context().streams).toEqual([stream]);
    expect([node().name, node().options]).toEqual([
      PCM_PROCESSOR_NAME,
      expect.objectContaining({ channelCount: 1, channelCountMode: "explicit", outputChannelCount: [1] }),
    ]);
    expect(context().source.connectedTo).toEqual([]);

    capture.start();
    expect(context().source.connectedTo).toEqual([node()]);
    expect(node().connectedTo).toEqual([context().destination]);
    expect(context().state).toBe("running");
    // Samples arrive while recording; the rest and "done" once asked to stop.
    node().port.onmessage!({ data: Float32Array.from([0.5, -1]) });
    node().answer = [Float32Array.from([1]), "done"];
    expect(await settled(capture.ended)).toBe(false);

    const take = capture.stop();
    expect(capture.stop()).toBe(take);
    expect(await wavOf(await take)).toEqual({ type: "audio/wav", channels: 1, sampleRate: 44_100, samples: [16383, -32768, 32767] });
    expect(node().posted).toEqual(["stop"]);
    expect([context().source.connectedTo, node().connectedTo, context().state]).toEqual([[], [], "closed"]);
    expect(await settled(capture.ended)).toBe(true);
  });

  it("ends by itself when the microphone's track ends", async () => {
    const { track, stream } = fakeStream();
    const capture = await open(stream);
    capture.start();
    track.dispatchEvent(new Event("ended"));
    expect(await settled(capture.ended)).toBe(true);
    expect(context().state).toBe("running");
  });

  it("ends with the samples that arrived when the worklet never answers", async () => {
    vi.useFakeTimers();
    const capture = await open();
    capture.start();
    node().port.onmessage!({ data: Float32Array.from([0, 1]) });
    const take = capture.stop();
    await vi.advanceTimersByTimeAsync(1_500);
    expect((await wavOf(await take)).samples).toEqual([0, 32767]);
    expect(context().state).toBe("closed");
  });

  it.each([
    ["the worklet cannot load", "moduleFailure" as const, "open"],
    ["the graph cannot be connected", "connectFailure" as const, "start"],
  ])("fails with the error and closes its context when %s", async (_what, failure, step) => {
    const error = new Error("no audio thread");
    FakeAudioContext[failure] = error;
    let thrown: unknown = null;
    try {
      (await open()).start();
    } catch (caught) {
      thrown = caught;
    }
    expect(thrown).toBe(error);
    expect(context().state).toBe("closed");
    expect(FakeWorkletNode.last?.context === context()).toBe(step === "start");
  });
});
