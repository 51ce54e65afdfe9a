import { describe, expect, it } from "vitest";
import { PCM_PROCESSOR_NAME, PCM_RENDERING, PCM_RENDERING_QUANTA, PCM_WORKLET_SOURCE } from "./pcmWorklet";

interface Processor {
  port: { posted: unknown[]; onmessage: ((event: { data: unknown }) => void) | null };
  process(inputs: Float32Array[][]): boolean;
}

// Runs the module text against a stand-in for the worklet's global scope.
function loadProcessor(): Processor {
  const registered = new Map<string, new () => Processor>();
  class AudioWorkletProcessor {
    port = {
      posted: [] as unknown[],
      onmessage: null,
      postMessage(message: unknown) {
        this.posted.push(message instanceof Float32Array ? Float32Array.from(message) : message);
      },
    };
  }
  new Function("AudioWorkletProcessor", "registerProcessor", PCM_WORKLET_SOURCE)(
    AudioWorkletProcessor,
    (name: string, processor: new () => Processor) => registered.set(name, processor),
  );
  const Registered = registered.get(PCM_PROCESSOR_NAME);
  if (!Registered) throw new Error("the module registered no processor");
  return new Registered();
}

const quantum = (start: number) => Float32Array.from({ length: 128 }, (_, i) => (start + i) / 1e5);

describe("the PCM capture worklet", () => {
  it("posts full blocks, then the rest and done on stop, and every sample once in order", () => {
    const processor = loadProcessor();
    processor.port.onmessage!({ data: "start" });
    const quanta = 200;
    for (let q = 0; q < quanta; q++) expect(processor.process([[quantum(q * 128), quantum(-1)]])).toBe(true);
    const blocks = () => processor.port.posted.filter((m) => m !== PCM_RENDERING);
    expect(blocks().map((m) => (m as Float32Array).length)).toEqual([16384]);

    processor.port.onmessage!({ data: "stop" });
    processor.port.onmessage!({ data: "stop" });
    const posted = blocks();
    expect(posted.at(-1)).toBe("done");
    expect(posted.filter((m) => m === "done")).toHaveLength(1);
    const samples = posted.filter((m): m is Float32Array => m instanceof Float32Array);
    expect(samples.map((s) => s.length)).toEqual([16384, quanta * 128 - 16384]);
    const all = Float32Array.from(samples.flatMap((s) => [...s]));
    expect(all).toEqual(Float32Array.from({ length: quanta * 128 }, (_, i) => i / 1e5));
    // Stopped: the graph may let it go.
    expect(processor.process([[quantum(0)]])).toBe(false);
  });

  // The graph runs before the take starts; whatever the audio thread renders then, late or in a
  // burst, is not part of the take.
  it.each<[string, string[]]>([
    ["before start, between start and stop, and after stop", ["before", "start", "take", "stop", "after"]],
    ["a second start in the take", ["before", "start", "take", "start", "take", "stop"]],
    ["a start after the stop", ["start", "take", "stop", "start", "after"]],
    ["only before start, then a stop", ["before", "before", "stop"]],
  ])("keeps exactly the quanta of the take when they are rendered %s", (_when, steps) => {
    const processor = loadProcessor();
    const value = { before: -0.5, take: 0.25, after: 0.75 } as Record<string, number>;
    for (const step of steps) {
      if (step === "start" || step === "stop") processor.port.onmessage!({ data: step });
      else processor.process([[new Float32Array(128).fill(value[step]!)]]);
    }
    const posted = processor.port.posted;
    expect(posted.at(-1)).toBe("done");
    const samples = posted.filter((m): m is Float32Array => m instanceof Float32Array).flatMap((s) => [...s]);
    expect(samples).toEqual(Array(128 * steps.filter((step) => step === "take").length).fill(0.25));
  });

  // Opening waits for it: the audio gets through the graph, whether a take runs or not.
  it.each<[string, Float32Array[][]]>([
    ["with the microphone's channel", [[quantum(0)]]],
    ["with no channel", [[]]],
  ])("says it renders once, after its first quanta, %s", (_how, inputs) => {
    const processor = loadProcessor();
    for (let q = 1; q < PCM_RENDERING_QUANTA; q++) processor.process(inputs);
    expect(processor.port.posted).toEqual([]);
    processor.process(inputs);
    expect(processor.port.posted).toEqual([PCM_RENDERING]);
    for (let q = 0; q < 3 * PCM_RENDERING_QUANTA; q++) processor.process(inputs);
    expect(processor.port.posted).toEqual([PCM_RENDERING]);
  });

  it("captures nothing while the input has no channel, and stops with only done", () => {
    const processor = loadProcessor();
    processor.port.onmessage!({ data: "start" });
    expect(processor.process([[]])).toBe(true);
    expect(processor.process([])).toBe(true);
    processor.port.onmessage!({ data: "stop" });
    expect(processor.port.posted).toEqual(["done"]);
  });
});
