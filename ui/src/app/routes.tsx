import {
  createBrowserHistory,
  createRootRoute,
  createRoute,
  createRouter,
  lazyRouteComponent,
} from "@tanstack/react-router";
import { LibraryScreen } from "../home/LibraryScreen";
import { readHomeSearch } from "../home/notices";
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


export const rootRoute = createRootRoute({ component: AppFrame });

export const indexRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: "/",
  validateSearch: readHomeSearch,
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
