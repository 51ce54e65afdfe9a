import { useRouter, useSearch } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { openUrl } from "../shell/plugins";
import { invoke } from "../shell/invoke";
import { useAppStore } from "../store/appStore";
import { broadcastSender } from "./broadcast";
import { ControlBar } from "./ControlBar";
import {
  firstClipboardImage,
  type ImageSlot,
  markSlotFilled,
  pasteTargetSlot,
  readImageSlotsMessage,
  sameSlots,
  slotsOfSlide,
} from "./imageSlots";
import { handlePresenterKey } from "./keymap";
import { FloatingNotesPlace, NotesPanel } from "./NotesPanel";
import { PresenterTopBar } from "./PresenterTopBar";
import { restoredPresentation, type SessionState } from "./restore";
import { createSelectionGuard, unselectable } from "./selectionGuard";
import { SlideStage } from "./SlideStage";
import { ThumbnailStrip } from "./ThumbnailStrip";
import { createToolActions } from "./toolActions";
import { postSlotImage, uploadFailedLine } from "./upload";

const store = useAppStore.getState;

const STAGE_CLASSES = "min-h-0 flex-1 rounded-[14px] border border-(--bg-border) bg-(--bg-card)";

function bodyColumns(zenMode: boolean, showSlidePanel: boolean): string {
  if (zenMode) return "minmax(0,1fr)";
  return showSlidePanel ? "180px minmax(0,1fr) 280px" : "minmax(0,1fr) 280px";
}

/** The presenter's workplace while a deck is shown: route "/present". */
export function PresenterView() {
  const search = useSearch({ from: "/present" });
  const { file } = search;
  const router = useRouter();
  const currentSlide = useAppStore((s) => s.presentation.currentSlide);
  const slideCount = useAppStore((s) => s.presentation.slideCount);
  const port = useAppStore((s) => s.presentation.port);
  const laserPointerEnabled = useAppStore((s) => s.laserPointerEnabled);

  const [colorPickerOpen, setColorPickerOpenState] = useState(false);
  // "Start Presentation" was pressed then; a page loaded again while presenting finds it in its
  // address.
  const [startedAt, setStartedAt] = useState<number | null>(search.since ?? null);
  const [showSlidePanel, setShowSlidePanel] = useState(search.since === undefined);
  const [zenMode, setZenMode] = useState(false);
  const [imageSlots, setImageSlots] = useState<ImageSlot[]>([]);
  const [imageVersion, setImageVersion] = useState(0);

  // Key handlers read the popover state between renders.
  const colorPickerRef = useRef(false);
  const setColorPickerOpen = useCallback((open: boolean) => {
    colorPickerRef.current = open;
    setColorPickerOpenState(open);
  }, []);

  const tools = useMemo(
    () =>
      createToolActions(
        {
          get: () => store(),
          toggleLaserPointer: () => store().toggleLaserPointer(),
          setCurrentTool: (tool) => store().setCurrentTool(tool),
          triggerClearCanvas: () => store().triggerClearCanvas(),
        },
        broadcastSender,
        { isOpen: () => colorPickerRef.current, close: () => setColorPickerOpen(false) },
      ),
    [setColorPickerOpen],
  );

  // Without a deck to show, go back at once.
  const wentBack = useRef(false);
  useEffect(() => {
    if (file !== "") {
      wentBack.current = false;
      return;
    }
    if (wentBack.current) return;
    wentBack.current = true;
    router.history.back();
  }, [file, router]);

  // Opened from the home screen, the store holds the presentation. A page loaded again (its web
  // process had ended) takes up the one the session holds, on the session's slide; asking the
  // session moves no audience.
  // Such a page shows its stage only then: a frame pointed at the store's first port and moved to
  // the session's would add a step to the window's history, and Back would lead nowhere.
  const [stageShown, setStageShown] = useState(() => store().presentation.isActive);
  const { port: addressPort } = search;
  useEffect(() => {
    if (store().presentation.isActive) return;
    let live = true;
    invoke<SessionState>("get_presentation_state").then(
      (session) => {
        if (!live || store().presentation.isActive) return;
        const resumed = restoredPresentation({ file, port: addressPort }, session, store().presentation.port);
        if (!resumed) return;
        store().resumePresentation(resumed);
        setStageShown(true);
      },
      (error) => console.error("Failed to resume presentation:", error),
    );
    return () => {
      live = false;
    };
  }, [file, addressPort]);

  // The start time is kept in the address, in place.
  const keepStart = useCallback(
    (since: number | null) =>
      void router.navigate({
        to: "/present",
        search: { file, port: addressPort, since: since ?? undefined },
        replace: true,
      }),
    [router, file, addressPort],
  );

  const leavePresenter = useCallback(async () => {
    await store().stopPresentation();
    router.history.back();
  }, [router]);

  // The keyboard map.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) =>
      handlePresenterKey(event, {
        ...tools,
        nextSlide: () => void store().nextSlide(),
        prevSlide: () => void store().prevSlide(),
        firstSlide: () => void store().firstSlide(),
        lastSlide: () => void store().lastSlide(),
        setSpotlightSize: (size) => store().setSpotlightSize(size),
        triggerToggleRecording: () => store().triggerToggleRecording(),
        currentTool: () => store().currentTool,
      });
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [tools]);

  // Holding Control shows the tools' key letters.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Control") store().setShowHotkeys(true);
    };
    const onKeyUp = (event: KeyboardEvent) => {
      if (event.key === "Control") store().setShowHotkeys(false);
    };
    const onBlur = () => store().setShowHotkeys(false);
    window.addEventListener("keydown", onKeyDown);
    window.addEventListener("keyup", onKeyUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      window.removeEventListener("keyup", onKeyUp);
      window.removeEventListener("blur", onBlur);
      store().setShowHotkeys(false);
    };
  }, []);

  // Any click outside the colour popover closes it; the opening click has passed by then.
  useEffect(() => {
    if (!colorPickerOpen) return;
    const close = () => setColorPickerOpen(false);
    const timer = setTimeout(() => window.addEventListener("click", close), 0);
    return () => {
      clearTimeout(timer);
      window.removeEventListener("click", close);
    };
  }, [colorPickerOpen, setColorPickerOpen]);

  // The stage's page reports the deck's image slots each time it loads. A report like the last
  // one changes nothing, so a page that repeats itself does not redraw the view.
  useEffect(() => {
    const onMessage = (event: MessageEvent) => {
      const slots = readImageSlotsMessage(event.data, event.origin, port, slideCount);
      if (slots) setImageSlots((current) => (sameSlots(current, slots) ? current : slots));
    };
    window.addEventListener("message", onMessage);
    return () => window.removeEventListener("message", onMessage);
  }, [port, slideCount]);

  // Why the last upload failed, shown by the slot buttons until the next upload.
  const [uploadNotice, setUploadNotice] = useState<string | null>(null);
  const uploadSlotImage = useCallback(async (file: File, slotId: string) => {
    const serverPort = store().presentation.port;
    if (!serverPort) return;
    setUploadNotice(null);
    try {
      const outcome = await postSlotImage(serverPort, slotId, file);
      if (!outcome.stored) {
        setUploadNotice(uploadFailedLine(outcome.reason));
        return;
      }
      setImageSlots((slots) => markSlotFilled(slots, slotId));
      setImageVersion((v) => v + 1);
    } catch (error) {
      console.error("Image upload failed:", error);
      setUploadNotice(uploadFailedLine(String(error)));
    }
  }, []);

  const currentSlots = useMemo(() => slotsOfSlide(imageSlots, currentSlide), [imageSlots, currentSlide]);

  // A pasted image goes into a slot of the current slide, wherever the focus is.
  useEffect(() => {
    const onPaste = (event: ClipboardEvent) => {
      if (currentSlots.length === 0) return;
      const items = event.clipboardData?.items;
      if (!items) return;
      const image = firstClipboardImage(items);
      const target = pasteTargetSlot(currentSlots);
      if (!image || !target) return;
      event.preventDefault();
      void uploadSlotImage(image, target.id);
    };
    document.addEventListener("paste", onPaste);
    return () => document.removeEventListener("paste", onPaste);
  }, [currentSlots, uploadSlotImage]);

  const navigateSlide = useCallback((index: number) => void store().navigateSlide(index), []);

  // Text is selected only where it is meant to be, however a drag goes.
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const el = root.current;
    if (!el) return;
    const guard = createSelectionGuard();
    const onDown = (event: MouseEvent) => guard.pressed(unselectable(event.target));
    const onUp = () => guard.released();
    const onSelectStart = (event: Event) => {
      if (!guard.allows(unselectable(event.target))) event.preventDefault();
    };
    el.addEventListener("mousedown", onDown, true);
    window.addEventListener("mouseup", onUp, true);
    el.addEventListener("selectstart", onSelectStart);
    return () => {
      el.removeEventListener("mousedown", onDown, true);
      window.removeEventListener("mouseup", onUp, true);
      el.removeEventListener("selectstart", onSelectStart);
    };
  }, []);

  return (
    <div ref={root} data-slot="presenter-view" className="grid h-full w-full grid-rows-[48px_minmax(0,1fr)] bg-(--bg-main)">
      <PresenterTopBar
        startedAt={startedAt}
        onBack={() => void leavePresenter()}
        onOpenAudienceWindow={() => void invoke("open_audience_window", { port })}
        onOpenBrowser={() => void openUrl(`http://localhost:${port}/audience`)}
        onStart={() => {
          const now = Date.now();
          setStartedAt(now);
          setShowSlidePanel(false);
          keepStart(now);
        }}
        onEnd={() => {
          setStartedAt(null);
          setShowSlidePanel(true);
          keepStart(null);
        }}
      />
      <div
        data-slot="presenter-body"
        className="grid min-h-0 gap-3 p-3 select-none"
        style={{ gridTemplateColumns: bodyColumns(zenMode, showSlidePanel) }}
      >
        {showSlidePanel && !zenMode && (
          <div data-slot="thumbnail-column" className="card-panel min-h-0 overflow-y-auto">
            <ThumbnailStrip slideCount={slideCount} currentSlide={currentSlide} onNavigate={navigateSlide} />
          </div>
        )}
        <div data-slot="stage-column" className="flex min-h-0 min-w-0 flex-col gap-3">
          {stageShown ? (
            <SlideStage
              key={imageVersion}
              slideIndex={currentSlide}
              laserPointerEnabled={laserPointerEnabled}
              className={STAGE_CLASSES}
            />
          ) : (
            <div className={STAGE_CLASSES} />
          )}
          <ControlBar
            showSlidePanel={showSlidePanel}
            onToggleSlidePanel={() => setShowSlidePanel((v) => !v)}
            zenMode={zenMode}
            onToggleZen={() => setZenMode((v) => !v)}
            colorPickerOpen={colorPickerOpen}
            onToggleColorPicker={() => setColorPickerOpen(!colorPickerRef.current)}
            tools={tools}
            slots={currentSlots}
            onUpload={(image, slotId) => void uploadSlotImage(image, slotId)}
            uploadNotice={uploadNotice}
          />
        </div>
        {!zenMode && <NotesPanel filePath={file} slideIndex={currentSlide} />}
      </div>
      {zenMode && <FloatingNotesPlace filePath={file} slideIndex={currentSlide} onClose={() => setZenMode(false)} />}
    </div>
  );
}

export { PresenterView as PresentView };
export default PresenterView;
