import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PCM_FORMAT } from "./audioUtils";
import { openCapture, PCM_NOT_STARTED, PCM_SILENT_WORKLET_MS, PCM_START_TIMEOUT_MS } from "./capture";
import { PCM_PROCESSOR_NAME, PCM_RENDERING } from "./pcmWorklet";

// Web Audio as far as the PCM capture uses it. The worklet node says it renders once it is wired to
// a rendering context's output (unless `silent`), and answers "stop" with what the test queued in
// `answer`.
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
  // An audio output that never starts: the worklet renders nothing.
  static silent = false;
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
    context.steps.push(`node ${context.rendered()}`);
    FakeWorkletNode.last = this;
  }
  override connect(target: unknown) {
    super.connect(target);
    if (target === this.context.destination && !FakeWorkletNode.silent && this.context.rendered() === "rendering") {
      queueMicrotask(() => this.port.onmessage?.({ data: PCM_RENDERING }));
    }
  }
}

class FakeAudioContext {
  static last: FakeAudioContext | null = null;
  static moduleFailure: unknown = null;
  static connectFailure: unknown = null;
  // A context that never gets to render (a sound server that does not answer).
  static stuck = false;
  readonly sampleRate = 44_100;
  readonly destination = { kind: "destination" };
  readonly source = new FakeNode();
  state: "suspended" | "running" | "closed" = "suspended";
  streams: unknown[] = [];
  modules: string[] = [];
  // What was made of the graph, and whether the context was rendering then.
  steps: string[] = [];
  private time = 0;
  // The audio thread's clock moves while the context runs.
  get currentTime() {
    if (this.state === "running" && !FakeAudioContext.stuck) this.time += 128 / this.sampleRate;
    return this.time;
  }
  rendered() {
    return this.state === "running" && this.time > 0 ? "rendering" : "not rendering";
  }
  readonly audioWorklet = {
    addModule: async (url: string) => {
      this.steps.push(`module ${this.rendered()}`);
      this.modules.push(url);
      if (FakeAudioContext.moduleFailure) throw FakeAudioContext.moduleFailure;
    },
  };
  constructor() {
    FakeAudioContext.last = this;
  }
  createMediaStreamSource(stream: unknown) {
    this.steps.push(`microphone ${this.rendered()}`);
    this.streams.push(stream);
    return this.source;
  }
  async resume() {
    this.steps.push("resume");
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
const block = (length: number) => new Float32Array(length).fill(0.25);
const context = () => FakeAudioContext.last!;
const node = () => FakeWorkletNode.last!;
const settled = async (promise: Promise<unknown>) =>
  Promise.race([promise.then(() => true), new Promise((resolve) => setTimeout(() => resolve(false), 0))]);

// Opening under a fake clock that fails only once it has waited its time: the failure's text.
async function failureOfOpening(): Promise<string | null> {
  vi.useFakeTimers();
  let failure: Error | null = null;
  void open().catch((error: Error) => (failure = error));
  await vi.advanceTimersByTimeAsync(PCM_START_TIMEOUT_MS - 100);
  if (failure !== null) return "failed early";
  await vi.advanceTimersByTimeAsync(200);
  return (failure as Error | null)?.message ?? null;
}

async function wavOf(blob: Blob) {
  const view = new DataView(await blob.arrayBuffer());
  const samples = Array.from({ length: view.getUint32(40, true) / 2 }, (_, i) => view.getInt16(44 + i * 2, true));
  return { type: blob.type, channels: view.getUint16(22, true), sampleRate: view.getUint32(24, true), samples };
}

beforeEach(() => {
  FakeAudioContext.moduleFailure = null;
  FakeAudioContext.connectFailure = null;
  FakeAudioContext.stuck = false;
  FakeWorkletNode.last = null;
  FakeWorkletNode.silent = false;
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
  it("runs the graph once opened, collects from start to stop, and ends with one channel of WAV at the context's rate", async () => {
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
    // Starting the context can hold the page up: that happens before the take's start.
    expect(context().source.connectedTo).toEqual([node()]);
    expect(node().connectedTo).toEqual([context().destination]);
    expect(context().state).toBe("running");
    expect(node().posted).toEqual([]);

    capture.start();
    expect(node().posted).toEqual(["start"]);
    // Samples arrive while recording; the rest and "done" once asked to stop.
    node().port.onmessage!({ data: Float32Array.from([0.5, -1]) });
    node().answer = [Float32Array.from([1]), "done"];
    expect(await settled(capture.ended)).toBe(false);

    const take = capture.stop();
    expect(capture.stop()).toBe(take);
    const { blob, durationMs } = await take;
    expect(await wavOf(blob)).toEqual({ type: "audio/wav", channels: 1, sampleRate: 44_100, samples: [16383, -32768, 32767] });
    expect(durationMs).toBe(0);
    expect(node().posted).toEqual(["start", "stop"]);
    expect([context().source.connectedTo, node().connectedTo, context().state]).toEqual([[], [], "closed"]);
    await expect.poll(() => settled(capture.ended)).toBe(true);
  });

  // A loaded machine: the audio thread renders late or in bursts, so the page gets the samples of a
  // take at any time up to "done", and the page's own clock says nothing about how much there is.
  it.each<[string, number[], number[], boolean, number]>([
    ["as they are rendered", [16_384, 16_384], [1_234], true, 771],
    ["all only after the stop", [], [16_384, 16_384, 44_100 - 2 * 16_384], true, 1_000],
    ["and the rest never, as the worklet does not answer", [16_384, 6_666], [], false, 523],
    ["none at all", [], [], true, 0],
  ])("a take is as long as its samples when they come %s", async (_when, before, after, answers, durationMs) => {
    vi.useFakeTimers();
    const capture = await open();
    capture.start();
    // Seconds of the page's clock go by, whatever the audio thread did meanwhile.
    await vi.advanceTimersByTimeAsync(5_000);
    for (const length of before) node().port.onmessage!({ data: block(length) });
    node().answer = answers ? [...after.map(block), "done"] : [];
    const take = capture.stop();
    await vi.advanceTimersByTimeAsync(answers ? 0 : 1_500);
    const taken = await take;
    const wav = await wavOf(taken.blob);
    expect(wav.samples.length).toBe([...before, ...(answers ? after : [])].reduce((n, l) => n + l, 0));
    expect(taken.durationMs).toBe(durationMs);
    // The file and the take's length agree to the millisecond.
    expect(Math.abs((wav.samples.length / wav.sampleRate) * 1000 - taken.durationMs!)).toBeLessThan(1);
  });

  // WebKitGTK: a context starting while a worklet or a microphone renders can hold the page's
  // thread and the audio thread waiting on each other for good.
  describe("the context renders before the graph exists, and is never resumed again", () => {
    it("when it starts at once", async () => {
      const capture = await open();
      capture.start();
      node().answer = ["done"];
      await capture.stop();
      expect(context().steps).toEqual(["resume", "module rendering", "microphone rendering", "node rendering"]);
    });

    it("and opening fails, building nothing and keeping the context, when it never gets to render", async () => {
      FakeAudioContext.stuck = true;
      expect(await failureOfOpening()).toBe(PCM_NOT_STARTED);
      expect([context().steps, context().state]).toEqual([["resume"], "running"]);
    });
  });

  // WebKitGTK: an audio output that never starts renders nothing, so a take would count on while
  // it records nothing.
  it("fails to open when the worklet does not render, and lets the graph go once it does after all", async () => {
    FakeWorkletNode.silent = true;
    expect(await failureOfOpening()).toBe(PCM_NOT_STARTED);
    // Closing a stuck context holds the page's thread.
    expect(context().state).toBe("running");
    node().port.onmessage!({ data: PCM_RENDERING });
    await vi.advanceTimersByTimeAsync(0);
    expect(context().state).toBe("closed");
  });

  it("ends by itself when the microphone's track ends", async () => {
    const { track, stream } = fakeStream();
    const capture = await open(stream);
    capture.start();
    track.dispatchEvent(new Event("ended"));
    await expect.poll(() => settled(capture.ended)).toBe(true);
    expect(context().state).toBe("running");
  });

  // The sound server gone: the audio thread waits on it for good, the worklet sends nothing more,
  // the track neither ends nor mutes, and closing the context would hold the page's thread.
  describe("when the sound server goes away", () => {
    it("a take ends by itself once the worklet has been silent for a while, and not before", async () => {
      vi.useFakeTimers();
      const capture = await open();
      let ended = false;
      void capture.ended.then(() => (ended = true));
      capture.start();
      // A running take hears a block about three times a second, for as long as it runs.
      for (let i = 0; i < 50; i++) {
        await vi.advanceTimersByTimeAsync(400);
        node().port.onmessage!({ data: block(128) });
      }
      await vi.advanceTimersByTimeAsync(PCM_SILENT_WORKLET_MS - 500);
      expect(ended).toBe(false);
      await vi.advanceTimersByTimeAsync(1_000);
      expect(ended).toBe(true);
    });

    it("the take has what arrived, and the graph is let go of only once the worklet answers", async () => {
      vi.useFakeTimers();
      const capture = await open();
      capture.start();
      node().port.onmessage!({ data: block(4_410) });
      const take = capture.stop();
      await vi.advanceTimersByTimeAsync(1_500);
      expect((await take).durationMs).toBe(100);
      expect([context().source.connectedTo, node().connectedTo, context().state]).toEqual([[node()], [context().destination], "running"]);
      // The server came back and the audio thread got to the "stop" after all.
      node().port.onmessage!({ data: "done" });
      await vi.advanceTimersByTimeAsync(0);
      expect([context().source.connectedTo, node().connectedTo, context().state]).toEqual([[], [], "closed"]);
    });
  });

  it("lets the graph go when stopped without having started", async () => {
    const capture = await open();
    node().answer = ["done"];
    expect((await capture.stop()).durationMs).toBe(0);
    expect(node().posted).toEqual(["stop"]);
    expect(context().state).toBe("closed");
  });

  it.each([
    ["the worklet cannot load", "moduleFailure" as const],
    ["the graph cannot be connected", "connectFailure" as const],
  ])("fails to open with the error and closes its context when %s", async (_what, failure) => {
    const error = new Error("no audio thread");
    FakeAudioContext[failure] = error;
    await expect(open()).rejects.toBe(error);
    expect(context().state).toBe("closed");
    expect(FakeWorkletNode.last?.context === context()).toBe(failure === "connectFailure");
  });
});

// The recorder as far as the capture uses it: it hands over one piece when stopped.
class FakeRecorder extends EventTarget {
  static last: FakeRecorder | null = null;
  state: "inactive" | "recording" = "inactive";
  started: number[] = [];
  ondataavailable: ((event: { data: Blob }) => void) | null = null;
  readonly mimeType = "audio/mp4";
  constructor(
    readonly stream: unknown,
    readonly options?: unknown,
  ) {
    super();
    FakeRecorder.last = this;
  }
  start(timeslice: number) {
    this.started.push(timeslice);
    this.state = "recording";
  }
  stop() {
    this.state = "inactive";
    this.ondataavailable?.({ data: new Blob(["piece"]) });
    this.dispatchEvent(new Event("stop"));
  }
}

describe("the recorder capture", () => {
  it("leaves the take's length to the clock", async () => {
    vi.stubGlobal("MediaRecorder", FakeRecorder);
    const capture = await openCapture(fakeStream().stream, { mimeType: "audio/mp4", ext: "mp4", capture: "recorder" });
    capture.start();
    expect(FakeRecorder.last!.started).toEqual([1000]);
    const { blob, durationMs } = await capture.stop();
    expect([blob.type, await blob.text(), durationMs]).toEqual(["audio/mp4", "piece", null]);
    await expect.poll(() => settled(capture.ended)).toBe(true);
  });
});
