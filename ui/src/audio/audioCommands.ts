// The backend's recording commands and the save dialog the panel uses, with their answers' shapes.
// Every call rejects with the command's error text.
import { type SaveDialogOptions, save as saveDialog } from "../shell/dialogs";
import { invoke } from "../shell/invoke";

/** One slide's entry of `list_audio_slides`. */
export interface SlideAudioInfo {
  duration_ms: number;
  recorded_at: string;
  ext: string;
}

/** A deck's recordings: slide index as decimal text to its entry. */
export type AudioList = Record<string, SlideAudioInfo>;

export interface LoadedAudio {
  /** The recording's bytes as Base64 text. */
  data: string;
  ext: string;
}

/** The deck and slide a recording belongs to. */
export interface SlideRef {
  filePath: string;
  slideIndex: number;
}

export interface TakeToSave extends SlideRef {
  audioBase64: string;
  /** Whole milliseconds. */
  durationMs: number;
  ext: string;
}

export interface AudioCommands {
  list(filePath: string): Promise<AudioList>;
  load(slide: SlideRef): Promise<LoadedAudio>;
  save(take: TakeToSave): Promise<void>;
  remove(slide: SlideRef): Promise<void>;
  exportTo(slide: SlideRef, destPath: string): Promise<void>;
  /** The path chosen in the save dialog; null when it was cancelled. */
  chooseSavePath(options: SaveDialogOptions): Promise<string | null>;
  openMicrophoneSettings(): Promise<void>;
}

export const audioCommands: AudioCommands = {
  list: (filePath) => invoke<AudioList>("list_audio_slides", { filePath }),
  load: ({ filePath, slideIndex }) => invoke<LoadedAudio>("load_audio", { filePath, slideIndex }),
  async save({ filePath, slideIndex, audioBase64, durationMs, ext }) {
    await invoke("save_audio", { filePath, slideIndex, audioBase64, durationMs, ext });
  },
  async remove({ filePath, slideIndex }) {
    await invoke("delete_audio", { filePath, slideIndex });
  },
  async exportTo({ filePath, slideIndex }, destPath) {
    await invoke("export_audio", { filePath, slideIndex, destPath });
  },
  chooseSavePath: async (options) => (await saveDialog(options)) ?? null,
  async openMicrophoneSettings() {
    await invoke("open_microphone_settings");
  },
};
