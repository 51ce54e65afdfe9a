// The "Audio Practice" card under the notes editor: records the current slide's narration (fresh
// or continuing the saved one), plays it with a seek bar, exports and deletes it, and keeps the
// store's map of slides with a recording for the thumbnails' badge.
import { type MouseEvent, type ReactNode, useCallback, useEffect, useRef, useState } from "react";
import { Button } from "../controls/Button";
import { HotkeyIcon } from "../controls/HotkeyIcon";
import { mergeClassNames } from "../controls/mergeClassNames";
import { save as saveDialog } from "../shell/dialogs";
import { invoke } from "../shell/invoke";
import { useAppStore } from "../store/appStore";
import {
  base64ToBytes,
  bytesToBase64,
  describeMicError,
  formatClock,
  MAX_RECORDING_SECONDS,
  mergeRecordings,
  mimeTypeForExt,
  pageCaptureEnvironment,
  pickRecorderFormat,
} from "./audioUtils";
import { type Capture, openCapture } from "./capture";

export interface AudioPracticePanelProps {
  filePath: string;
  slideIndex: number;
}

export type RecState = "idle" | "recording" | "stopping" | "merging";
export type PlayState = "idle" | "playing" | "paused";
type RecordMode = "fresh" | "continue";

/** One slide's entry of `list_audio_slides`. */
export interface SlideAudioInfo {
  duration_ms: number;
  recorded_at: string;
  ext: string;
}
type AudioList = Record<string, SlideAudioInfo>;

interface LoadedAudio {
  data: string;
  ext: string;
}

// A take belongs to the deck and slide it was started on, whatever happens to the panel after.
interface Take {
  filePath: string;
  slideIndex: number;
  mode: RecordMode;
  capture: Capture;
  stream: MediaStream;
  startedAt: number;
  saved: { blob: Blob; durationMs: number } | null;
}

const store = useAppStore.getState;

// The deck whose recordings the store's map shows, kept across the panel's remounts (zen mode), so a
// take that finishes after its panel went away can still mark its slide.
let shownDeck: string | null = null;

const stopTracks = (stream: MediaStream | null) => stream?.getTracks().forEach((track) => track.stop());

const ELAPSED_TICK_MS = 250;

export function AudioPracticePanel({ filePath, slideIndex }: AudioPracticePanelProps) {
  const [collapsed, setCollapsed] = useState(false);
  const [recState, setRecStateValue] = useState<RecState>("idle");
  const [playState, setPlayStateValue] = useState<PlayState>("idle");
  const [recordMode, setRecordMode] = useState<RecordMode>("fresh");
  const [elapsed, setElapsed] = useState(0);
  const [position, setPosition] = useState(0);
  const [duration, setDuration] = useState(0);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [permissionDenied, setPermissionDenied] = useState(false);
  const [list, setList] = useState<AudioList>({});

  const hasRecording = useAppStore((s) => s.audio.audioAvailable[String(slideIndex)] === true);
  const toggleRecordingFlag = useAppStore((s) => s.toggleRecordingFlag);
  const savedSeconds = Math.floor((list[String(slideIndex)]?.duration_ms ?? 0) / 1000);

  // Handlers run after awaits and from timers; they read the current values here.
  const mounted = useRef(true);
  const recStateRef = useRef<RecState>("idle");
  const playStateRef = useRef<PlayState>("idle");
  const target = useRef({ filePath, slideIndex });
  target.current = { filePath, slideIndex };
  const starting = useRef(false);
  const take = useRef<Take | null>(null);
  const timer = useRef<ReturnType<typeof setInterval> | null>(null);
  const player = useRef<HTMLAudioElement | null>(null);
  const objectUrl = useRef<string | null>(null);
  const durationRef = useRef(0);

  const setRecState = (state: RecState) => {
    recStateRef.current = state;
    setRecStateValue(state);
  };
  const setPlayState = (state: PlayState) => {
    playStateRef.current = state;
    setPlayStateValue(state);
  };
  const setPlayerDuration = (seconds: number) => {
    durationRef.current = seconds;
    setDuration(seconds);
  };

  const releaseObjectUrl = useCallback(() => {
    if (objectUrl.current) URL.revokeObjectURL(objectUrl.current);
    objectUrl.current = null;
  }, []);

  const detachPlayer = useCallback(() => {
    const audio = player.current;
    player.current = null;
    if (!audio) return;
    audio.onloadedmetadata = audio.ondurationchange = audio.ontimeupdate = audio.onended = null;
    audio.pause();
    audio.removeAttribute("src");
  }, []);

  const stopPlayback = useCallback(() => {
    const audio = player.current;
    if (audio) {
      audio.pause();
      audio.currentTime = 0;
    }
    setPlayState("idle");
    store().setAudioPlaying(false);
    setPosition(0);
  }, []);

  // 1. The deck's recordings, and the badge map from them. Another deck's badges go at once, so a
  // failed list never shows them on this deck; an answer for a deck left meanwhile is dropped.
  useEffect(() => {
    let current = true;
    if (shownDeck !== filePath) store().setAudioAvailable({});
    shownDeck = filePath;
    invoke<AudioList>("list_audio_slides", { filePath }).then(
      (slides) => {
        if (!current) return;
        setList(slides);
        store().setAudioAvailable(Object.fromEntries(Object.keys(slides).map((key) => [key, true])));
      },
      (failure: unknown) => console.error("Failed to load audio availability:", failure),
    );
    return () => {
      current = false;
    };
  }, [filePath]);

  const stopRecording = useCallback(async () => {
    if (timer.current) clearInterval(timer.current);
    timer.current = null;
    const running = take.current;
    if (!running) return;
    take.current = null;
    if (mounted.current) setRecState("stopping");
    let blob: Blob;
    try {
      blob = await running.capture.stop();
    } catch (failure) {
      console.error("Failed to save audio:", failure);
      return finishTake(running);
    }
    let durationMs = Math.round(Date.now() - running.startedAt);
    let ext = running.capture.ext;
    if (running.mode === "continue" && running.saved) {
      if (mounted.current) setRecState("merging");
      try {
        const merged = await mergeRecordings(running.saved.blob, blob);
        blob = merged.blob;
        durationMs = merged.durationMs;
        ext = "wav";
      } catch (failure) {
        console.error("Failed to merge audio, saving new recording only:", failure);
      }
    }
    // A take without bytes (a recorder that captured nothing) would replace the saved recording
    // with an empty file.
    if (blob.size === 0) {
      console.error("Failed to save audio:", "the recording is empty");
      return finishTake(running);
    }
    try {
      const audioBase64 = bytesToBase64(new Uint8Array(await blob.arrayBuffer()));
      await invoke("save_audio", {
        filePath: running.filePath,
        slideIndex: running.slideIndex,
        audioBase64,
        durationMs,
        ext,
      });
      const key = String(running.slideIndex);
      if (mounted.current && target.current.filePath === running.filePath) {
        setList((slides) => ({ ...slides, [key]: { duration_ms: durationMs, recorded_at: new Date().toISOString(), ext } }));
      }
      if (shownDeck === running.filePath) store().markAudioAvailable(running.slideIndex, true);
    } catch (failure) {
      console.error("Failed to save audio:", failure);
    }
    finishTake(running);

    function finishTake(finished: Take) {
      stopTracks(finished.stream);
      if (!mounted.current) return;
      setRecState("idle");
      store().setAudioRecording(false);
    }
  }, []);

  const startRecording = useCallback(async (requested: RecordMode) => {
    if (starting.current || take.current) return;
    starting.current = true;
    const { filePath: deck, slideIndex: slide } = target.current;
    let mode = requested;
    let saved: Take["saved"] = null;
    let stream: MediaStream | null = null;
    const fail = (message: string, denied = false) => {
      setError(message);
      setPermissionDenied(denied);
      setRecState("idle");
    };
    try {
      setRecordMode(mode);
      setError(null);
      setPermissionDenied(false);
      if (typeof navigator === "undefined" || !navigator.mediaDevices?.getUserMedia) {
        return fail("Microphone access not available in this environment.");
      }
      if (pickRecorderFormat(pageCaptureEnvironment()).capture === "none") {
        return fail("Audio recording not supported in this environment.");
      }
      if (mode === "continue") {
        try {
          const [loaded, slides] = await Promise.all([
            invoke<LoadedAudio>("load_audio", { filePath: deck, slideIndex: slide }),
            invoke<AudioList>("list_audio_slides", { filePath: deck }),
          ]);
          const savedMs = slides[String(slide)]?.duration_ms ?? 0;
          if (savedMs >= MAX_RECORDING_SECONDS * 1000) {
            return fail("Recording already at maximum duration (10 minutes).");
          }
          saved = { blob: new Blob([base64ToBytes(loaded.data)], { type: mimeTypeForExt(loaded.ext) }), durationMs: savedMs };
        } catch (failure) {
          console.error("Failed to load existing audio for continue, falling back to fresh:", failure);
          mode = "fresh";
          setRecordMode(mode);
        }
      }

      let capture: Capture;
      try {
        // One channel: ten minutes of it stay well under the stored size limit even as WAV.
        stream = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1 } });
        capture = await openCapture(stream, pickRecorderFormat());
      } catch (failure) {
        console.error("[AudioRecorder] Failed to start recording:", failure);
        const described = describeMicError(failure);
        stopTracks(stream);
        if (mounted.current) fail(described.message, described.permissionDenied);
        return;
      }
      // The slide (or the panel) went away while the microphone was being opened.
      if (!mounted.current || target.current.filePath !== deck || target.current.slideIndex !== slide) {
        stopTracks(stream);
        if (mounted.current) setRecState("idle");
        return;
      }

      const heldSeconds = Math.floor((saved?.durationMs ?? 0) / 1000);
      capture.start();
      const startedAt = Date.now();
      take.current = { filePath: deck, slideIndex: slide, mode, capture, stream, startedAt, saved };
      setRecState("recording");
      store().setAudioRecording(true, slide);
      setElapsed(heldSeconds);
      timer.current = setInterval(() => {
        const seconds = Math.floor((Date.now() - startedAt) / 1000) + heldSeconds;
        setElapsed(seconds);
        if (seconds >= MAX_RECORDING_SECONDS) void stopRecording();
      }, ELAPSED_TICK_MS);
    } finally {
      starting.current = false;
    }
  }, [stopRecording]);

  const onRecordButton = useCallback(() => {
    const slideHasRecording = store().audio.audioAvailable[String(target.current.slideIndex)] === true;
    void startRecording(slideHasRecording ? "continue" : "fresh");
  }, [startRecording]);

  // 5. The presenter's key "r".
  const lastFlag = useRef(toggleRecordingFlag);
  useEffect(() => {
    if (lastFlag.current === toggleRecordingFlag) return;
    lastFlag.current = toggleRecordingFlag;
    if (recStateRef.current === "recording") void stopRecording();
    else if (recStateRef.current === "idle") onRecordButton();
  }, [toggleRecordingFlag, stopRecording, onRecordButton]);

  // 3. Leaving a slide: its take is saved to it, its playback ends.
  const shownSlide = useRef(slideIndex);
  useEffect(() => {
    if (shownSlide.current === slideIndex) return;
    shownSlide.current = slideIndex;
    if (take.current) void stopRecording();
    if (playStateRef.current !== "idle") stopPlayback();
    detachPlayer();
    setPlayerDuration(0);
    setConfirmDelete(false);
    releaseObjectUrl();
  }, [slideIndex, stopRecording, stopPlayback, detachPlayer, releaseObjectUrl]);

  // The panel going away saves a running take (without touching the panel) and lets go of the
  // microphone and the player.
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      const running = take.current;
      if (running) {
        void stopRecording();
        stopTracks(running.stream);
      }
      if (timer.current) clearInterval(timer.current);
      detachPlayer();
      releaseObjectUrl();
      store().setAudioRecording(false);
      store().setAudioPlaying(false);
    };
  }, [stopRecording, detachPlayer, releaseObjectUrl]);

  /** A player element made inside the click: a web view lets an element play sound once it was
   * played from a click, and the recording itself only arrives after the click is over. */
  const playerFromClick = () => {
    const audio = new Audio();
    void audio.play().catch(() => undefined);
    return audio;
  };

  const playRecording = useCallback(async (audio: HTMLAudioElement) => {
    const { filePath: deck, slideIndex: slide } = target.current;
    try {
      const loaded = await invoke<LoadedAudio>("load_audio", { filePath: deck, slideIndex: slide });
      if (!loaded.data) return;
      if (!mounted.current || target.current.slideIndex !== slide || target.current.filePath !== deck) return;
      const blob = new Blob([base64ToBytes(loaded.data)], { type: mimeTypeForExt(loaded.ext) });
      releaseObjectUrl();
      detachPlayer();
      const url = URL.createObjectURL(blob);
      objectUrl.current = url;
      audio.src = url;
      player.current = audio;
      const takeDuration = () => {
        if (Number.isFinite(audio.duration)) setPlayerDuration(audio.duration);
      };
      audio.onloadedmetadata = takeDuration;
      audio.ondurationchange = takeDuration;
      audio.ontimeupdate = () => {
        setPosition(audio.currentTime);
        if (Number.isFinite(audio.duration) && audio.duration > 0) setPlayerDuration(audio.duration);
      };
      audio.onended = () => {
        setPlayState("idle");
        store().setAudioPlaying(false);
        setPosition(0);
      };
      await audio.play();
      if (player.current !== audio) return;
      setPlayState("playing");
      store().setAudioPlaying(true);
    } catch (failure) {
      console.error("Failed to load/play audio:", failure);
    }
  }, [releaseObjectUrl, detachPlayer]);

  const onPlayButton = () => {
    const audio = player.current;
    if (!audio || playStateRef.current === "idle") {
      void playRecording(playerFromClick());
    } else if (playStateRef.current === "playing") {
      audio.pause();
      setPlayState("paused");
      store().setAudioPlaying(false);
    } else {
      void audio.play().catch((failure: unknown) => console.error("Failed to load/play audio:", failure));
      setPlayState("playing");
      store().setAudioPlaying(true);
    }
  };

  const onSeek = (event: MouseEvent<HTMLDivElement>) => {
    const audio = player.current;
    if (!audio || !durationRef.current) {
      void playRecording(playerFromClick());
      return;
    }
    const box = event.currentTarget.getBoundingClientRect();
    const fraction = box.width > 0 ? Math.max(0, Math.min(1, (event.clientX - box.left) / box.width)) : 0;
    audio.currentTime = durationRef.current * fraction;
    setPosition(audio.currentTime);
  };

  const deleteRecording = async () => {
    const { filePath: deck, slideIndex: slide } = target.current;
    stopPlayback();
    detachPlayer();
    setPlayerDuration(0);
    try {
      await invoke("delete_audio", { filePath: deck, slideIndex: slide });
      store().markAudioAvailable(slide, false);
    } catch (failure) {
      console.error("Failed to delete audio:", failure);
    } finally {
      setConfirmDelete(false);
      releaseObjectUrl();
    }
  };

  const exportRecording = async () => {
    const { filePath: deck, slideIndex: slide } = target.current;
    try {
      const slides = await invoke<AudioList>("list_audio_slides", { filePath: deck });
      const ext = slides[String(slide)]?.ext ?? "webm";
      const destPath = await saveDialog({
        defaultPath: `slide-${slide + 1}.${ext}`,
        filters: [{ name: "Audio", extensions: [ext] }],
      });
      if (destPath === null || destPath === undefined) return;
      await invoke("export_audio", { filePath: deck, slideIndex: slide, destPath });
    } catch (failure) {
      console.error("Failed to export audio:", failure);
    }
  };

  const openSettings = () =>
    void invoke("open_microphone_settings").catch((failure: unknown) => console.error("Failed to open settings:", failure));

  const dismissError = () => {
    setError(null);
    setPermissionDenied(false);
  };

  const isRecordingNow = recState === "recording" || recState === "stopping";
  const shownTime = playState !== "idle" ? position : savedSeconds;
  const fill = duration > 0 ? Math.min(100, (position / duration) * 100) : 0;

  return (
    <section
      data-slot="audio-practice-panel"
      data-file={filePath}
      data-slide={slideIndex}
      data-rec-state={recState}
      data-play-state={playState}
      className="card-panel flex shrink-0 flex-col overflow-hidden"
    >
      <button
        type="button"
        data-slot="audio-header"
        aria-expanded={!collapsed}
        className="flex w-full items-center justify-between px-4 py-3"
        onClick={() => setCollapsed((c) => !c)}
      >
        <span className="section-label">Audio Practice</span>
        <span className="material-icons text-[18px] text-(--text-muted)">{collapsed ? "expand_more" : "expand_less"}</span>
      </button>
      {!collapsed && (
        <div data-slot="audio-body" className="flex flex-col gap-3 px-4 pb-4">
          <div data-slot="audio-status" className="flex h-5 items-center gap-2 text-xs">
            {recState === "recording" && (
              <>
                <span className="relative flex size-2.5">
                  <span className="absolute inline-flex size-full animate-ping rounded-full bg-red-500 opacity-75" />
                  <span className="relative inline-flex size-2.5 rounded-full bg-red-500" />
                </span>
                <span data-slot="audio-time" className="text-[12px] text-red-500 tabular-nums">
                  {recordMode === "continue" ? "REC+" : "REC"} {formatClock(elapsed)}
                </span>
              </>
            )}
            {recState === "stopping" && <span className="text-(--text-muted)">Saving...</span>}
            {recState === "merging" && <span className="text-(--text-muted)">Merging audio...</span>}
            {recState === "idle" && hasRecording && (
              <>
                <span data-slot="audio-time" className="text-(--text-secondary) tabular-nums">
                  {formatClock(shownTime)}
                </span>
                <div
                  data-slot="audio-seek"
                  role="presentation"
                  className="h-1 flex-1 cursor-pointer overflow-hidden rounded-full bg-(--bg-active)"
                  onClick={onSeek}
                >
                  <div data-slot="audio-seek-fill" className="h-full rounded-full bg-(--brand)" style={{ width: `${fill}%` }} />
                </div>
              </>
            )}
            {recState === "idle" && !hasRecording && <span className="text-(--text-muted)">No recording</span>}
          </div>

          <div data-slot="audio-controls" className="flex flex-wrap items-center gap-1">
            {recState === "idle" && (
              <>
                <ControlButton
                  slot="audio-record"
                  title={hasRecording ? "Continue recording (R)" : "Record (R)"}
                  className="bg-red-500/10 text-red-500 hover:bg-red-500/20 hover:text-red-500"
                  onClick={onRecordButton}
                >
                  <HotkeyIcon icon="mic" hotkey="R" />
                </ControlButton>
                {hasRecording && (
                  <ControlButton slot="audio-rerecord" title="Re-record" onClick={() => void startRecording("fresh")}>
                    <span className="material-icons text-[16px]">restart_alt</span>
                  </ControlButton>
                )}
              </>
            )}
            {isRecordingNow && (
              <ControlButton
                slot="audio-stop-recording"
                title="Stop recording"
                className="bg-red-500/20 text-red-500 hover:bg-red-500/30 hover:text-red-500"
                disabled={recState === "stopping"}
                onClick={() => void stopRecording()}
              >
                <span className="material-icons text-[16px]">stop</span>
              </ControlButton>
            )}
            {hasRecording && recState === "idle" && (
              <>
                <span className="mx-1 h-5 w-px bg-(--bg-border)" />
                <ControlButton
                  slot="audio-play"
                  title={playState === "playing" ? "Pause" : "Play"}
                  onClick={onPlayButton}
                >
                  <span className="material-icons text-[16px]">{playState === "playing" ? "pause" : "play_arrow"}</span>
                </ControlButton>
                {playState !== "idle" && (
                  <ControlButton slot="audio-stop-playback" title="Stop playback" onClick={stopPlayback}>
                    <span className="material-icons text-[16px]">stop</span>
                  </ControlButton>
                )}
                <span className="flex-1" />
                <ControlButton slot="audio-download" title="Download recording" onClick={() => void exportRecording()}>
                  <span className="material-icons text-[16px]">download</span>
                </ControlButton>
                {confirmDelete ? (
                  <>
                    <button
                      type="button"
                      data-slot="audio-delete-confirm"
                      className="rounded-md px-1 py-1 text-[11px] font-medium text-red-500 hover:bg-red-500/10"
                      onClick={() => void deleteRecording()}
                    >
                      Delete
                    </button>
                    <button
                      type="button"
                      data-slot="audio-delete-cancel"
                      className="rounded-md px-1 py-1 text-[11px] text-(--text-muted) hover:bg-(--bg-active)"
                      onClick={() => setConfirmDelete(false)}
                    >
                      Cancel
                    </button>
                  </>
                ) : (
                  <ControlButton slot="audio-delete" title="Delete recording" onClick={() => setConfirmDelete(true)}>
                    <span className="material-icons text-[16px]">delete</span>
                  </ControlButton>
                )}
              </>
            )}
          </div>

          {error !== null && (
            <div
              data-slot="audio-error"
              role="alert"
              className="flex flex-col gap-2 rounded-(--radius) border border-(--bg-border) bg-(--bg-active) p-3 text-xs"
            >
              <div className="flex items-start gap-2">
                <span className="material-icons text-[16px] text-red-500">mic_off</span>
                <span data-slot="audio-error-message" className="text-(--text-secondary)">
                  {error}
                </span>
              </div>
              <div className="flex gap-3 pl-6">
                {permissionDenied && (
                  <button type="button" data-slot="audio-open-settings" className="text-(--brand)" onClick={openSettings}>
                    Open Settings
                  </button>
                )}
                <button type="button" data-slot="audio-dismiss" className="text-(--text-muted)" onClick={dismissError}>
                  Dismiss
                </button>
              </div>
            </div>
          )}
        </div>
      )}
    </section>
  );
}

function ControlButton(props: {
  slot: string;
  title: string;
  className?: string;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <Button
      type="button"
      variant="ghost"
      size="icon"
      data-slot={props.slot}
      title={props.title}
      aria-label={props.title}
      disabled={props.disabled}
      className={mergeClassNames("size-8", props.className)}
      onClick={props.onClick}
    >
      {props.children}
    </Button>
  );
}
