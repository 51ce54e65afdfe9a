// The "Audio Practice" card under the notes editor: records the current slide's narration (fresh
// or continuing the saved one), plays it with a seek bar, exports and deletes it. The takes are the
// take controller's; playback is `usePlayback`'s.
import { type MouseEvent, type ReactNode, useEffect, useRef, useState, useSyncExternalStore } from "react";
import { Button } from "../controls/Button";
import { HotkeyIcon } from "../controls/HotkeyIcon";
import { mergeClassNames } from "../controls/mergeClassNames";
import { beforeProgramEnd } from "../shell/programEnd";
import { useAppStore } from "../store/appStore";
import { audioCommands } from "./audioCommands";
import { formatClock } from "./audioUtils";
import { pageTakeWorld } from "./pageWorld";
import { createTakeController } from "./takeController";
import { usePlayback } from "./usePlayback";

export interface AudioPracticePanelProps {
  filePath: string;
  slideIndex: number;
}

export function AudioPracticePanel({ filePath, slideIndex }: AudioPracticePanelProps) {
  const [controller] = useState(() => createTakeController(pageTakeWorld, { filePath, slideIndex }));
  const { recState, recordMode, elapsed, error, permissionDenied, list } = useSyncExternalStore(
    controller.subscribe,
    () => controller.state,
  );
  const playback = usePlayback(audioCommands, { filePath, slideIndex });
  const { playState, position, duration } = playback;
  const [collapsed, setCollapsed] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const hasRecording = useAppStore((s) => s.audio.audioAvailable[String(slideIndex)] === true);
  const toggleRecordingFlag = useAppStore((s) => s.toggleRecordingFlag);
  const savedSeconds = Math.floor((list[String(slideIndex)]?.duration_ms ?? 0) / 1000);

  useEffect(() => controller.attach(), [controller]);
  useEffect(() => beforeProgramEnd(() => controller.flush()), [controller]);
  useEffect(() => {
    controller.show({ filePath, slideIndex });
    setConfirmDelete(false);
  }, [controller, filePath, slideIndex]);

  // The presenter's key "r".
  const lastFlag = useRef(toggleRecordingFlag);
  useEffect(() => {
    if (lastFlag.current === toggleRecordingFlag) return;
    lastFlag.current = toggleRecordingFlag;
    void controller.toggle();
  }, [controller, toggleRecordingFlag]);

  const onSeek = (event: MouseEvent<HTMLDivElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    playback.seek(box.width > 0 ? (event.clientX - box.left) / box.width : 0);
  };

  const deleteRecording = async () => {
    playback.reset();
    await controller.deleteRecording();
    setConfirmDelete(false);
  };

  const openSettings = () =>
    void audioCommands.openMicrophoneSettings().catch((failure: unknown) => console.error("Failed to open settings:", failure));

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
      className="card-panel flex shrink-0 flex-col overflow-hidden select-text"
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
                  onClick={() => void controller.record()}
                >
                  <HotkeyIcon icon="mic" hotkey="R" />
                </ControlButton>
                {hasRecording && (
                  <ControlButton slot="audio-rerecord" title="Re-record" onClick={() => void controller.rerecord()}>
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
                onClick={() => void controller.stop()}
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
                  onClick={playback.toggle}
                >
                  <span className="material-icons text-[16px]">{playState === "playing" ? "pause" : "play_arrow"}</span>
                </ControlButton>
                {playState !== "idle" && (
                  <ControlButton slot="audio-stop-playback" title="Stop playback" onClick={playback.stop}>
                    <span className="material-icons text-[16px]">stop</span>
                  </ControlButton>
                )}
                <span className="flex-1" />
                <ControlButton slot="audio-download" title="Download recording" onClick={() => void controller.exportRecording()}>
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
                <button type="button" data-slot="audio-dismiss" className="text-(--text-muted)" onClick={controller.dismissError}>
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
