import { Outlet } from "@tanstack/react-router";
import { useEffect } from "react";
import { afterNextPaint } from "./afterPaint";
import { loadPresenterView } from "./lazyScreens";

// The root of every route. Once the first screen is painted it loads the presenter view's module,
// so opening a deck does not wait for it.
export function AppFrame() {
  useEffect(
    () =>
      afterNextPaint(() => {
        // A module that fails to load here fails again, visibly, when the route needs it.
        loadPresenterView().catch(() => {});
      }),
    [],
  );
  return <Outlet />;
}
