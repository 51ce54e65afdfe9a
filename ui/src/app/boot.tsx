import { RouterProvider } from "@tanstack/react-router";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { installProgramEndFlush } from "../shell/programEnd";
import { useAppStore } from "../store/appStore";
import { router } from "./routes";

declare global {
  interface Window {
    // Set by the end-to-end test harness before the page loads; never by the application.
    __KESTROVA_E2E__?: boolean;
    __KESTROVA_STORE__?: typeof useAppStore;
  }
}

// No context menu anywhere in the interface, text fields included.
export function blockContextMenu(target: Document): void {
  target.addEventListener("contextmenu", (event) => event.preventDefault());
}

export function boot(): void {
  blockContextMenu(document);
  installProgramEndFlush(window);
  if (window.__KESTROVA_E2E__ === true) window.__KESTROVA_STORE__ = useAppStore;
  const root = document.getElementById("root");
  if (!root) throw new Error("index.html has no #root element");
  createRoot(root).render(
    <StrictMode>
      <RouterProvider router={router} />
    </StrictMode>,
  );
}
