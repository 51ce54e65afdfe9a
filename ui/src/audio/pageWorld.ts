// The take controller's world in the page: the backend's commands, the page's clock and
// microphone, and the shared store.
import { useAppStore } from "../store/appStore";
import { audioCommands } from "./audioCommands";
import { mergeRecordings, pageCaptureEnvironment, pickRecorderFormat } from "./audioUtils";
import { openCapture } from "./capture";
import type { TakeWorld } from "./takeController";

const store = useAppStore.getState;

export const pageTakeWorld: TakeWorld<MediaStream> = {
  commands: audioCommands,
  clock: {
    now: () => Date.now(),
    every(ms, tick) {
      const timer = setInterval(tick, ms);
      return () => clearInterval(timer);
    },
  },
  microphone: {
    unsupported() {
      if (typeof navigator === "undefined" || !navigator.mediaDevices?.getUserMedia) {
        return "Microphone access not available in this environment.";
      }
      if (pickRecorderFormat(pageCaptureEnvironment()).capture === "none") {
        return "Audio recording not supported in this environment.";
      }
      return null;
    },
    // One channel: ten minutes of it stay well under the stored size limit even as WAV.
    request: () => navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1 } }),
    open: (stream) => openCapture(stream, pickRecorderFormat()),
  },
  recordings: {
    deck: () => store().audio.audioDeck,
    showDeck: (deck) => store().showAudioDeck(deck),
    replace: (available) => store().setAudioAvailable(available),
    mark: (slide, available) => store().markAudioAvailable(slide, available),
    has: (slide) => store().audio.audioAvailable[String(slide)] === true,
  },
  setRecording: (recording, slide) => store().setAudioRecording(recording, slide),
  merge: (saved, next) => mergeRecordings(saved, next),
};
