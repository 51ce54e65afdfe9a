import { useEffect, useState } from "react";
import { elapsedSeconds, formatElapsed } from "./timer";

/**
 * Elapsed time since "Start Presentation" (`startedAt`, milliseconds since the epoch, null while
 * not presenting); frozen at its value when stopped. A page loaded again while presenting is given
 * the start it had, and counts on from there.
 */
export function PresentationTimer({ startedAt }: { startedAt: number | null }) {
  const [elapsed, setElapsed] = useState(0);

  useEffect(() => {
    if (startedAt === null) return;
    const tick = () => setElapsed(elapsedSeconds(startedAt, Date.now()));
    tick();
    const interval = setInterval(tick, 1000);
    return () => clearInterval(interval);
  }, [startedAt]);

  return (
    <div data-slot="presentation-timer" className="font-mono text-2xl font-light tracking-widest text-(--text-primary) tabular-nums">
      {formatElapsed(elapsed)}
    </div>
  );
}
