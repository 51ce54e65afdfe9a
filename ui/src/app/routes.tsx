import {
  createBrowserHistory,
  createRootRoute,
  createRoute,
  createRouter,
  lazyRouteComponent,
} from "@tanstack/react-router";
import { LibraryScreen } from "../home/LibraryScreen";
import { readPresentSearch, type PresentSearch } from "../present/restore";
import { AppFrame } from "./AppFrame";
import { loadPresenterView } from "./lazyScreens";

// Search parameters are plain texts: a deck path such as "123" or "true" must stay text.
function parseSearch(search: string): Record<string, string> {
  return Object.fromEntries(new URLSearchParams(search));
}

function stringifySearch(search: Record<string, unknown>): string {
  const params = new URLSearchParams();
  for (const [key, value] of Object.entries(search)) {
    if (value !== undefined && value !== null) params.set(key, String(value));
  }
  const text = params.toString();
  return text === "" ? "" : `?${text}`;
}

export type { PresentSearch };

export function validatePresentSearch(search: Record<string, unknown>): PresentSearch {
  return readPresentSearch(search);
}

export interface HomeSearch {
  /** One line the home screen shows on arrival (the window brought it back in place of a page). */
  notice?: string;
}

export function validateHomeSearch(search: Record<string, unknown>): HomeSearch {
  return typeof search.notice === "string" && search.notice !== "" ? { notice: search.notice } : {};
}

export const rootRoute = createRootRoute({ component: AppFrame });

export const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  validateSearch: validateHomeSearch,
  component: LibraryScreen,
});

export const presentRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/present",
  validateSearch: validatePresentSearch,
  // Loaded after the first paint (AppFrame); the router waits for it when it is opened sooner.
  component: lazyRouteComponent(loadPresenterView, "PresenterView"),
});

export const routeTree = rootRoute.addChildren([indexRoute, presentRoute]);

export function createAppRouter(history = createBrowserHistory()) {
  return createRouter({ routeTree, history, parseSearch, stringifySearch });
}

export const router = createAppRouter();

declare module "@tanstack/react-router" {
  interface Register {
    router: typeof router;
  }
}
