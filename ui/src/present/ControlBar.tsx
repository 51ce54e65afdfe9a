import { type ReactNode, useLayoutEffect, useRef } from "react";
import { Button } from "../controls/Button";
import { HotkeyIcon } from "../controls/HotkeyIcon";
import { mergeClassNames } from "../controls/mergeClassNames";
import { useAppStore } from "../store/appStore";
import { rowEdgeDividers } from "./barRows";
import { ColorPopover } from "./ColorPopover";
import { IMAGE_ACCEPT, type Tool } from "./constants";
import type { ImageSlot } from "./imageSlots";
import type { ToolActions } from "./toolActions";

const ACTIVE_TOGGLE = "bg-brand-dark text-brand hover:bg-brand-muted hover:text-brand";

const TOOL_TINTS: Record<Tool, string> = {
  laser: "bg-red-500/20 text-red-400 hover:bg-red-500/30 hover:text-red-300",
  pen: "bg-blue-500/20 text-blue-400 hover:bg-blue-500/30 hover:text-blue-300",
  highlighter: "bg-yellow-500/20 text-yellow-400 hover:bg-yellow-500/30 hover:text-yellow-300",
  eraser: "bg-purple-500/20 text-purple-400 hover:bg-purple-500/30 hover:text-purple-300",
  spotlight: "bg-amber-500/20 text-amber-400 hover:bg-amber-500/30 hover:text-amber-300",
  zoom: "bg-cyan-500/20 text-cyan-400 hover:bg-cyan-500/30 hover:text-cyan-300",
};

function BarButton({
  title,
  active,
  activeClass = ACTIVE_TOGGLE,
  onClick,
  children,
  className,
}: {
  title: string;
  active?: boolean;
  activeClass?: string;
  onClick: () => void;
  children: ReactNode;
  className?: string;
}) {
  return (
    <Button
      variant="ghost"
      size="icon-lg"
      title={title}
      aria-label={title}
      aria-pressed={active}
      onClick={onClick}
      className={mergeClassNames("text-(--text-secondary)", className, active && activeClass)}
    >
      {children}
    </Button>
  );
}

function Icon({ name }: { name: string }) {
  return <span className="material-icons text-[20px]">{name}</span>;
}

function Divider() {
  return <div role="separator" data-slot="bar-divider" className="h-6 w-px shrink-0 bg-(--bg-border) data-row-edge:invisible" />;
}

/** Controls that stay together on one row when the bar wraps. */
function Group({ children }: { children: ReactNode }) {
  return <div className="flex shrink-0 items-center gap-1">{children}</div>;
}

/** Hides the dividers that the bar's wrap leaves at the edge of a row. */
function markRowEdges(bar: HTMLElement): void {
  const shown = [...bar.children].filter((el): el is HTMLElement => el instanceof HTMLElement && el.getClientRects().length > 0);
  const edges = rowEdgeDividers(
    shown.map((el) => {
      const box = el.getBoundingClientRect();
      return { divider: el.dataset.slot === "bar-divider", top: box.top, bottom: box.bottom };
    }),
  );
  shown.forEach((el, i) => el.toggleAttribute("data-row-edge", edges[i]));
}

export interface ControlBarProps {
  showSlidePanel: boolean;
  onToggleSlidePanel: () => void;
  zenMode: boolean;
  onToggleZen: () => void;
  colorPickerOpen: boolean;
  onToggleColorPicker: () => void;
  tools: ToolActions;
  slots: readonly ImageSlot[];
  onUpload: (file: File, slotId: string) => void;
  /** Why the last upload failed, or null. */
  uploadNotice?: string | null;
}

/** Navigation, drawing tools and image slots, under the stage. */
export function ControlBar({
  showSlidePanel,
  onToggleSlidePanel,
  zenMode,
  onToggleZen,
  colorPickerOpen,
  onToggleColorPicker,
  tools,
  slots,
  onUpload,
  uploadNotice = null,
}: ControlBarProps) {
  const currentSlide = useAppStore((s) => s.presentation.currentSlide);
  const slideCount = useAppStore((s) => s.presentation.slideCount);
  const laserPointerEnabled = useAppStore((s) => s.laserPointerEnabled);
  const currentTool = useAppStore((s) => s.currentTool);
  const toolColor = useAppStore((s) => s.toolColor);
  const bar = useRef<HTMLDivElement>(null);
  const fileInput = useRef<HTMLInputElement>(null);
  const pendingSlot = useRef<string | null>(null);

  // The wrap changes with the bar's width and with its content (the slot buttons).
  useLayoutEffect(() => {
    const el = bar.current;
    if (!el) return;
    const observer = new ResizeObserver(() => markRowEdges(el));
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  useLayoutEffect(() => {
    if (bar.current) markRowEdges(bar.current);
  });

  const store = useAppStore.getState;
  const toolButton = (tool: Tool, icon: string, key: string, title: string, onClick: () => void) => (
    <BarButton
      title={title}
      active={laserPointerEnabled && currentTool === tool}
      activeClass={TOOL_TINTS[tool]}
      onClick={onClick}
    >
      <HotkeyIcon icon={icon} hotkey={key} />
    </BarButton>
  );

  return (
    <div
      data-slot="control-bar"
      ref={bar}
      className="flex shrink-0 flex-wrap items-center justify-center gap-x-1.5 gap-y-1 rounded-xl border border-(--bg-border) bg-(--bg-card) px-3 py-2"
    >
      <Group>
        <BarButton title="Toggle slide panel" active={showSlidePanel} onClick={onToggleSlidePanel}>
          <Icon name="view_sidebar" />
        </BarButton>
        <BarButton title={zenMode ? "Exit zen mode" : "Zen mode — hide notes panel"} active={zenMode} onClick={onToggleZen}>
          <Icon name="spa" />
        </BarButton>
      </Group>
      <Divider />
      <Group>
        <BarButton title="First slide (Home)" onClick={() => void store().firstSlide()}>
          <Icon name="first_page" />
        </BarButton>
        <BarButton title="Previous slide" onClick={() => void store().prevSlide()}>
          <Icon name="chevron_left" />
        </BarButton>
        <span data-slot="slide-counter" className="min-w-[60px] text-center text-sm text-(--text-secondary) tabular-nums">
          {currentSlide + 1} / {slideCount || "—"}
        </span>
        <BarButton title="Next slide" onClick={() => void store().nextSlide()}>
          <Icon name="chevron_right" />
        </BarButton>
        <BarButton title="Last slide (End)" onClick={() => void store().lastSlide()}>
          <Icon name="last_page" />
        </BarButton>
      </Group>
      <Divider />
      <Group>
        {toolButton("laser", "highlight", "L", "Laser pointer (L)", tools.toggleLaser)}
        {toolButton("pen", "edit", "P", "Pen (P)", () => tools.selectTool("pen"))}
        {toolButton("highlighter", "border_color", "H", "Highlighter (H)", () => tools.selectTool("highlighter"))}
        <div className="relative">
          <BarButton title="Color picker" onClick={onToggleColorPicker}>
            <span className="size-4 rounded-full ring-1 ring-white/20" style={{ background: toolColor }} />
          </BarButton>
          {colorPickerOpen && <ColorPopover color={toolColor} onPick={(c) => store().setToolColor(c)} />}
        </div>
        {toolButton("eraser", "auto_fix_normal", "E", "Eraser (E)", () => tools.selectTool("eraser"))}
      </Group>
      <Divider />
      <Group>
        {toolButton("spotlight", "flashlight_on", "S", "Spotlight (S)", () => tools.selectTool("spotlight"))}
        {toolButton("zoom", "zoom_in", "Z", "Zoom (Z) — click slide to zoom, Z/Esc to reset", tools.toggleZoom)}
      </Group>
      <Divider />
      <BarButton title="Clear annotations (C)" onClick={tools.clearDrawings}>
        <HotkeyIcon icon="delete_sweep" hotkey="C" />
      </BarButton>
      {slots.length > 0 && (
        <>
          <Divider />
          {/* At most six buttons wide, scrolling sideways beyond: however many slots a deck's page
              reports for a slide, the bar takes no more room than six would. */}
          <div data-slot="slot-buttons" className="flex max-w-[236px] min-w-0 gap-1 overflow-x-auto">
            {slots.map((slot, i) => (
              <BarButton
                key={`${slot.id}-${i}`}
                title={`${slot.hasImage ? "Replace image" : "Upload image"} "${slot.id}"`}
                className={slot.hasImage ? undefined : "bg-emerald-500/20 text-emerald-400 hover:bg-emerald-500/30 hover:text-emerald-300"}
                onClick={() => {
                  pendingSlot.current = slot.id;
                  fileInput.current?.click();
                }}
              >
                <Icon name={slot.hasImage ? "image" : "add_photo_alternate"} />
              </BarButton>
            ))}
          </div>
        </>
      )}
      {uploadNotice !== null && (
        <p role="alert" data-slot="upload-notice" className="basis-full text-center text-xs [overflow-wrap:anywhere] text-amber-400">
          {uploadNotice}
        </p>
      )}
      <input
        ref={fileInput}
        type="file"
        accept={IMAGE_ACCEPT}
        className="hidden"
        data-slot="slot-file-input"
        onChange={(e) => {
          const file = e.target.files?.[0];
          const slot = pendingSlot.current;
          if (file && slot !== null) onUpload(file, slot);
          e.target.value = "";
        }}
      />
    </div>
  );
}
