// The audio worklet of the PCM capture, as module text. From "start" it copies the first input's
// one channel into blocks of samples and posts each full block to the page; on "stop" it posts
// what is left, then "done", and ends. What the graph renders before "start" is not part of the
// take, so a take holds exactly the quanta rendered between the two messages. Once it has rendered
// its first quanta it says "rendering": the audio gets through the graph.
export const PCM_PROCESSOR_NAME = "kestrova-pcm-capture";
export const PCM_RENDERING = "rendering";
// About a fifth of a second: more than the audio output holds while it waits to start.
export const PCM_RENDERING_QUANTA = 64;

const BLOCK_SAMPLES = 16384;

export const PCM_WORKLET_SOURCE = `
class PcmCapture extends AudioWorkletProcessor {
  constructor() {
    super();
    this.block = new Float32Array(${BLOCK_SAMPLES});
    this.filled = 0;
    this.recording = false;
    this.stopped = false;
    this.quanta = 0;
    this.port.onmessage = (event) => {
      if (this.stopped) return;
      if (event.data === "start") this.recording = true;
      if (event.data !== "stop") return;
      this.stopped = true;
      this.post();
      this.port.postMessage("done");
    };
  }
  post() {
    if (this.filled === 0) return;
    const full = this.block.slice(0, this.filled);
    this.port.postMessage(full, [full.buffer]);
    this.filled = 0;
  }
  process(inputs) {
    if (this.stopped) return false;
    if (++this.quanta === ${PCM_RENDERING_QUANTA}) this.port.postMessage("${PCM_RENDERING}");
    const samples = inputs[0] && inputs[0][0];
    if (!this.recording || !samples) return true;
    let read = 0;
    while (read < samples.length) {
      const count = Math.min(samples.length - read, this.block.length - this.filled);
      this.block.set(samples.subarray(read, read + count), this.filled);
      this.filled += count;
      read += count;
      if (this.filled === this.block.length) this.post();
    }
    return true;
  }
}
registerProcessor("${PCM_PROCESSOR_NAME}", PcmCapture);
`;
