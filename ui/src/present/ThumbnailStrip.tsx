import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useAppStore } from "../store/appStore";
import { SlideThumbnail } from "./SlideThumbnail";
import { applyVisibility, framesToLoad } from "./thumbnailWindow";

export interface ThumbnailStripProps {
  slideCount: number;
  currentSlide: number;
  onNavigate: (index: number) => void;
}

/** The column of slide previews; only thumbnails near the visible part load their page. */
export function ThumbnailStrip({ slideCount, currentSlide, onNavigate }: ThumbnailStripProps) {
  const port = useAppStore((s) => s.presentation.port);
  const audioAvailable = useAppStore((s) => s.audio.audioAvailable);
  const stripRef = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState<ReadonlySet<number>>(() => new Set());

  useEffect(() => {
    const strip = stripRef.current;
    if (!strip) return;
    const observer = new IntersectionObserver(
      (entries) => {
        const changes = entries.map((e) => ({
          index: Number((e.target as HTMLElement).dataset.slideIndex),
          isIntersecting: e.isIntersecting,
        }));
        setVisible((prev) => applyVisibility(prev, changes));
      },
      { root: strip, rootMargin: "100px 0px" },
    );
    strip.querySelectorAll("[data-slide-index]").forEach((el) => observer.observe(el));
    return () => observer.disconnect();
  }, [slideCount]);

  const loading = useMemo(() => framesToLoad(visible), [visible]);

  useEffect(() => {
    const el = stripRef.current?.querySelector(`[data-slide-index="${currentSlide}"]`);
    el?.scrollIntoView({ block: "nearest", behavior: "smooth" });
  }, [currentSlide]);

  // One unchanging callback, so a new onNavigate from the host does not redraw every thumbnail.
  const latestNavigate = useRef(onNavigate);
  useEffect(() => {
    latestNavigate.current = onNavigate;
  }, [onNavigate]);
  const navigate = useCallback((index: number) => latestNavigate.current(index), []);

  return (
    <div ref={stripRef} data-slot="thumbnail-strip" className="flex h-full flex-col gap-2 overflow-y-auto p-2">
      {slideCount === 0 ? (
        <div className="flex flex-1 items-center justify-center text-sm text-(--text-muted)">Loading slides...</div>
      ) : (
        Array.from({ length: slideCount }, (_, index) => (
          <SlideThumbnail
            key={index}
            index={index}
            isActive={index === currentSlide}
            hasAudio={audioAvailable[String(index)] === true}
            showIframe={loading.has(index)}
            port={port}
            onNavigate={navigate}
          />
        ))
      )}
    </div>
  );
}
