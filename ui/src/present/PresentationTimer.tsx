import { useEffect, useState } from "react";
import { elapsedSeconds, formatElapsed } from "./timer";

/** Elapsed time since "Start Presentation"; frozen at its value when stopped. */
export function PresentationTimer({ running }: { running: boolean }) {
  const [elapsed, setElapsed] = useState(0);

  useEffect(() => {
    if (!running) return;
    const start = Date.now();
    setElapsed(0);
    const interval = setInterval(() => setElapsed(elapsedSeconds(start, Date.now())), 1000);
    return () => clearInterval(interval);
  }, [running]);

  return (
    <div data-slot="presentation-timer" className="font-mono text-2xl font-light tracking-widest text-(--text-primary) tabular-nums">
      {formatElapsed(elapsed)}
    </div>
  );
}
