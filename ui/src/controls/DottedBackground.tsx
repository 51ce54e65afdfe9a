import { useEffect, useId, useRef, type RefObject } from "react";

export interface DottedBackgroundProps {
  containerRef: RefObject<HTMLElement | null>;
  dotColor?: string;
  glowColor?: string;
  spacing?: number;
  radius?: number;
  glowSize?: number;
}

// The glow's mask: a soft disc of `size` pixels around the pointer.
export function glowMask(size: number, x: number, y: number): string {
  return `radial-gradient(${size}px at ${x}px ${y}px, black 0%, rgba(0,0,0,0.8) 25%, rgba(0,0,0,0.4) 55%, transparent 100%)`;
}

function DotGrid({ id, spacing, radius, color }: { id: string; spacing: number; radius: number; color: string }) {
  return (
    <>
      <defs>
        <pattern id={id} width={spacing} height={spacing} patternUnits="userSpaceOnUse">
          <circle cx={radius} cy={radius} r={radius} fill={color} />
        </pattern>
      </defs>
      <rect width="100%" height="100%" fill={`url(#${id})`} />
    </>
  );
}

// A grid of dots filling its positioned parent, with a glow that follows the pointer over the
// container element.
export function DottedBackground({
  containerRef,
  dotColor = "var(--bg-border)",
  glowColor = "var(--text-muted)",
  spacing = 13,
  radius = 0.8,
  glowSize = 100,
}: DottedBackgroundProps) {
  const instance = useId().replace(/[^A-Za-z0-9_-]/g, "");
  const glowRef = useRef<SVGSVGElement>(null);

  const container = containerRef.current;
  useEffect(() => {
    const element = containerRef.current;
    if (!element) return;
    const onMove = (event: MouseEvent) => {
      const glow = glowRef.current;
      if (!glow) return;
      const rect = element.getBoundingClientRect();
      const mask = glowMask(glowSize, event.clientX - rect.left, event.clientY - rect.top + element.scrollTop);
      glow.style.maskImage = mask;
      glow.style.webkitMaskImage = mask;
      glow.style.opacity = "1";
    };
    const onLeave = () => {
      if (glowRef.current) glowRef.current.style.opacity = "0";
    };
    element.addEventListener("mousemove", onMove);
    element.addEventListener("mouseleave", onLeave);
    return () => {
      element.removeEventListener("mousemove", onMove);
      element.removeEventListener("mouseleave", onLeave);
    };
  }, [containerRef, container, glowSize]);

  return (
    <div aria-hidden="true" className="pointer-events-none absolute inset-0 overflow-hidden">
      <svg className="absolute inset-0 h-full w-full">
        <DotGrid id={`dots-base-${instance}`} spacing={spacing} radius={radius} color={dotColor} />
      </svg>
      <svg ref={glowRef} className="absolute inset-0 h-full w-full" style={{ opacity: 0, transition: "opacity 0.15s" }}>
        <DotGrid id={`dots-glow-${instance}`} spacing={spacing} radius={radius} color={glowColor} />
      </svg>
    </div>
  );
}
