// The interface's one shared store: the open presentation, the drawing tools, the audio flags and
// the hotkey display. Screens share state only through it. Nothing is persisted.
import { create } from "zustand";
import { DEFAULT_PORT } from "../config/settings";
import { invoke } from "../shell/invoke";
import { SlideNavigator } from "./slideNavigator";

export type Tool = "laser" | "pen" | "highlighter" | "eraser" | "spotlight" | "zoom";

export interface PresentationSlice {
  currentSlide: number;
  slideCount: number;
  isActive: boolean;
  filePath: string | null;
  fileName: string | null;
  port: number;
}

export interface AudioSlice {
  isRecording: boolean;
  isPlaying: boolean;
  recordingSlide: number | null;
  // Slide index as decimal text → whether a recording exists.
  audioAvailable: Record<string, boolean>;
  // The deck whose recordings `audioAvailable` shows.
  audioDeck: string | null;
  recordingDuration: number;
}

export interface StartPresentationResult {
  port: number;
  slide_count: number;
}

export interface AppState {
  presentation: PresentationSlice;

  currentTool: Tool;
  toolColor: string;
  spotlightSize: number;
  laserPointerEnabled: boolean;
  // Counters: every increase is one request to their consumer.
  clearCanvasFlag: number;
  showHotkeys: boolean;

  audio: AudioSlice;
  toggleRecordingFlag: number;

  startPresentation(filePath: string): Promise<void>;
  stopPresentation(): Promise<void>;
  // A presenter page loaded again takes up the presentation the session holds.
  resumePresentation(presentation: PresentationSlice): void;
  navigateSlide(index: number): Promise<void>;
  nextSlide(): Promise<void>;
  prevSlide(): Promise<void>;
  firstSlide(): Promise<void>;
  lastSlide(): Promise<void>;
  setSlideCount(count: number): void;

  setCurrentTool(tool: Tool): void;
  setToolColor(color: string): void;
  setSpotlightSize(index: number): void;
  setShowHotkeys(show: boolean): void;
  toggleLaserPointer(): void;
  triggerClearCanvas(): void;
  triggerToggleRecording(): void;

  setAudioRecording(recording: boolean, slide?: number): void;
  setAudioPlaying(playing: boolean): void;
  setAudioAvailable(available: Record<string, boolean>): void;
  // The recordings map now belongs to this deck: another deck's entries go.
  showAudioDeck(deck: string): void;
  markAudioAvailable(slide: number, available: boolean): void;
  setRecordingDuration(seconds: number): void;
}

export const initialPresentation: PresentationSlice = {
  currentSlide: 0,
  slideCount: 0,
  isActive: false,
  filePath: null,
  fileName: null,
  port: DEFAULT_PORT,
};

export const initialAudio: AudioSlice = {
  isRecording: false,
  isPlaying: false,
  recordingSlide: null,
  audioAvailable: {},
  audioDeck: null,
  recordingDuration: 0,
};

// The last path component, with Windows separators read as "/"; null when there is none.
export function fileNameOf(filePath: string): string | null {
  const normalized = filePath.replaceAll("\\", "/");
  const name = normalized.slice(normalized.lastIndexOf("/") + 1);
  return name === "" ? null : name;
}

// Slide changes count from the slide last asked for, which may not have been answered yet.
const slides: SlideNavigator = new SlideNavigator({
  send: (index) => invoke("navigate_slide", { index }),
  shown: (): number => useAppStore.getState().presentation.currentSlide,
  show: (index): void => {
    const { presentation } = useAppStore.getState();
    useAppStore.setState({ presentation: { ...presentation, currentSlide: index } });
  },
  failed: (error) => console.error("Failed to navigate:", error),
});

export const useAppStore = create<AppState>()((set, get) => ({
  presentation: initialPresentation,

  currentTool: "laser",
  toolColor: "#ff0000",
  spotlightSize: 1,
  laserPointerEnabled: false,
  clearCanvasFlag: 0,
  showHotkeys: false,

  audio: initialAudio,
  toggleRecordingFlag: 0,

  async startPresentation(filePath) {
    try {
      const result = await invoke<StartPresentationResult>("start_presentation", { filePath });
      slides.reset();
      set({
        presentation: {
          currentSlide: 0,
          slideCount: result.slide_count,
          isActive: true,
          filePath,
          fileName: fileNameOf(filePath),
          port: result.port,
        },
      });
    } catch (error) {
      console.error("Failed to start presentation:", error);
      throw error;
    }
  },

  async stopPresentation() {
    try {
      await invoke("stop_presentation");
      set({ presentation: { ...get().presentation, isActive: false } });
    } catch (error) {
      console.error("Failed to stop:", error);
    }
  },

  resumePresentation(presentation) {
    slides.reset();
    set({ presentation });
  },

  async navigateSlide(index) {
    if (index < 0 || index >= get().presentation.slideCount) return;
    await slides.request(index);
  },

  nextSlide: (): Promise<void> => get().navigateSlide(slides.requested() + 1),
  prevSlide: (): Promise<void> => get().navigateSlide(slides.requested() - 1),
  firstSlide: () => get().navigateSlide(0),
  lastSlide: () => get().navigateSlide(get().presentation.slideCount - 1),

  setSlideCount: (count) => set({ presentation: { ...get().presentation, slideCount: count, isActive: true } }),

  setCurrentTool: (tool) => set({ currentTool: tool }),
  setToolColor: (color) => set({ toolColor: color }),
  setSpotlightSize: (index) => set({ spotlightSize: index }),
  setShowHotkeys: (show) => set({ showHotkeys: show }),
  toggleLaserPointer: () => set({ laserPointerEnabled: !get().laserPointerEnabled }),
  triggerClearCanvas: () => set({ clearCanvasFlag: get().clearCanvasFlag + 1 }),
  triggerToggleRecording: () => set({ toggleRecordingFlag: get().toggleRecordingFlag + 1 }),

  setAudioRecording(recording, slide) {
    const audio = get().audio;
    set({
      audio: {
        ...audio,
        isRecording: recording,
        recordingSlide: recording ? (slide ?? audio.recordingSlide) : null,
        recordingDuration: recording ? 0 : audio.recordingDuration,
      },
    });
  },
  setAudioPlaying: (playing) => set({ audio: { ...get().audio, isPlaying: playing } }),
  setAudioAvailable: (available) => set({ audio: { ...get().audio, audioAvailable: available } }),
  showAudioDeck(deck) {
    const audio = get().audio;
    if (audio.audioDeck !== deck) set({ audio: { ...audio, audioDeck: deck, audioAvailable: {} } });
  },
  markAudioAvailable(slide, available) {
    const audio = get().audio;
    set({ audio: { ...audio, audioAvailable: { ...audio.audioAvailable, [String(slide)]: available } } });
  },
  setRecordingDuration: (seconds) => set({ audio: { ...get().audio, recordingDuration: seconds } }),
}));
