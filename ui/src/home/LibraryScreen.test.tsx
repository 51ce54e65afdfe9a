import {
  createMemoryHistory,
  createRootRoute,
  createRoute,
  createRouter,
  Outlet,
  RouterProvider,
} from "@tanstack/react-router";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DRAG_DROP_EVENT } from "../shell/events";
import { hostBridge, setBridge } from "../shell/bridge";
import { installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { initialPresentation, useAppStore } from "../store/appStore";
import { LibraryScreen } from "./LibraryScreen";
import { readHomeSearch } from "./notices";
import type { RecentFile } from "./rows";
import { deck as row } from "./testDecks";

const deck = (path: string): RecentFile => row(path, { format: "kestrova" });

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
  bridge.answer("plugin:app|version", () => "0.9.3");
  bridge.answer("plugin:updater|check", () => null);
  bridge.answer("get_onboarding_complete", () => true);
  bridge.answer("set_onboarding_complete", () => null);
  bridge.answer("get_recent_files", () => [deck("/d/talk.html")]);
  bridge.answer("scan_watched_folders", () => [deck("/w/other.html")]);
  bridge.answer("get_watched_folders", () => []);
  bridge.answer("start_presentation", () => ({ port: 9527, slide_count: 8 }));
  bridge.answer("add_recent_file", () => null);
  useAppStore.setState({ presentation: initialPresentation });
  vi.spyOn(console, "error").mockImplementation(() => {});
  // The router restores the scroll position, which jsdom cannot do.
  vi.spyOn(window, "scrollTo").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setBridge(hostBridge);
});

// The screen under a router whose presenter route only shows its file.
async function mount(at = "/") {
  const rootRoute = createRootRoute({ component: Outlet });
  const routeTree = rootRoute.addChildren([
    createRoute({ getParentRoute: () => rootRoute, path: "/", validateSearch: readHomeSearch, component: LibraryScreen }),
    createRoute({
      getParentRoute: () => rootRoute,
      path: "/present",
      validateSearch: (search: Record<string, unknown>) => ({ file: String(search.file ?? "") }),
      component: () => <p>presenter</p>,
    }),
  ]);
  const router = createRouter({ routeTree, history: createMemoryHistory({ initialEntries: [at] }) });
  const result = render(<RouterProvider router={router} />);
  await act(async () => {});
  return { router, ...result };
}

const commands = () => bridge.calls.map((call) => call.command);
const count = (command: string) => commands().filter((name) => name === command).length;
const view = () => document.querySelector("[data-slot$=-view]")?.getAttribute("data-slot");

describe("LibraryScreen", () => {
  it("asks for the version and the onboarding flag on mount, and opens on the home view", async () => {
    await mount();
    const own = commands().filter((name) => name === "plugin:app|version" || name === "get_onboarding_complete");
    expect(own).toEqual(["plugin:app|version", "get_onboarding_complete"]);
    expect(view()).toBe("home-view");
    expect(document.querySelector("[data-slot=version-chip]")?.textContent).toBe("descriptionv0.9.3");
    expect(screen.queryByText("Get Started")).toBeNull();
  });

  it("shows the guide until it is dismissed, and Install Skill goes to the installer", async () => {
    bridge.answer("get_onboarding_complete", () => false);
    await mount();
    expect(screen.getByRole("dialog", { name: "Get Started" })).toBeTruthy();
    fireEvent.click(screen.getByText("Install Skill", { selector: "button" }));
    await act(async () => {});
    expect(screen.queryByRole("dialog", { name: "Get Started" })).toBeNull();
    expect(count("set_onboarding_complete")).toBe(1);
    expect(document.querySelector("[data-slot=installer-region]")?.hasAttribute("hidden")).toBe(false);
  });

  it("hides the guide on Skip even when the flag cannot be stored, and Show Guide opens it again", async () => {
    bridge.answer("get_onboarding_complete", () => false);
    bridge.answer("set_onboarding_complete", rejectWith("Failed to write: full"));
    await mount();
    fireEvent.click(screen.getByText("Skip"));
    await act(async () => {});
    expect(screen.queryByRole("dialog", { name: "Get Started" })).toBeNull();
    fireEvent.click(screen.getByTitle("Help"));
    fireEvent.click(screen.getByText("Show Guide"));
    expect(screen.getByRole("dialog", { name: "Get Started" })).toBeTruthy();
  });

  it("presents a row: starts it, records it with its slide count and opens the presenter on its port", async () => {
    bridge.answer("start_presentation", () => ({ port: 9533, slide_count: 8 }));
    const { router } = await mount();
    fireEvent.click(screen.getByText("talk.html"));
    await act(async () => {});
    expect(bridge.calls.filter((call) => ["start_presentation", "add_recent_file"].includes(call.command))).toEqual([
      { command: "start_presentation", args: { filePath: "/d/talk.html" } },
      { command: "add_recent_file", args: { path: "/d/talk.html", slideCount: 8 } },
    ]);
    expect(router.state.location.pathname).toBe("/present");
    expect(router.state.location.search).toEqual({ file: "/d/talk.html", port: 9533 });
  });

  it("shows the line it was brought back with once, and the address loses it", async () => {
    const line = 'The deck "a&b.html" stopped responding, so its presentation was stopped.';
    const { router } = await mount(`/?notice=${encodeURIComponent(line)}`);
    expect(view()).toBe("home-view");
    expect(screen.getByRole("status").textContent).toBe(line);
    expect(router.state.location.search).toEqual({});
    expect(screen.getAllByText(line)).toHaveLength(1);
  });

  it("explains a deck of an unsupported format on the help view", async () => {
    bridge.answer("start_presentation", rejectWith("This HTML file is not a supported slide format."));
    const { router } = await mount();
    fireEvent.click(screen.getByText("talk.html"));
    await act(async () => {});
    expect(view()).toBe("help-view");
    expect(screen.getByRole("tab", { selected: true }).textContent).toContain("Unsupported HTML");
    expect(document.querySelector("[data-slot=unsupported-error]")?.textContent).toBe(
      "This HTML file is not a supported slide format.",
    );
    expect(router.state.location.pathname).toBe("/");
  });

  it("opens the slide search on Ctrl+F from any view, not on Ctrl+Shift+F", async () => {
    await mount();
    fireEvent.click(screen.getByTitle("Help"));
    fireEvent.keyDown(window, { key: "F", ctrlKey: true, shiftKey: true });
    expect(view()).toBe("help-view");
    const event = new KeyboardEvent("keydown", { key: "f", ctrlKey: true, cancelable: true });
    await act(async () => {
      window.dispatchEvent(event);
      await new Promise((done) => requestAnimationFrame(() => done(null)));
    });
    expect(event.defaultPrevented).toBe(true);
    expect(view()).toBe("slides-view");
    expect(document.activeElement).toBe(screen.getByPlaceholderText("Search slides..."));
  });

  it("keeps the view under the guide on Ctrl+F", async () => {
    bridge.answer("get_onboarding_complete", () => false);
    await mount();
    await act(async () => {
      fireEvent.keyDown(document.activeElement!, { key: "f", ctrlKey: true });
      await new Promise((done) => requestAnimationFrame(() => done(null)));
    });
    expect(view()).toBe("home-view");
    expect(screen.getByRole("dialog", { name: "Get Started" }).contains(document.activeElement)).toBe(true);
  });

  it("filters as the search is typed without asking the backend again", async () => {
    await mount();
    fireEvent.click(screen.getByTitle("Slides"));
    await act(async () => {});
    const loads = count("get_recent_files");
    fireEvent.change(screen.getByPlaceholderText("Search slides..."), { target: { value: "oth" } });
    fireEvent.change(screen.getByPlaceholderText("Search slides..."), { target: { value: "othe" } });
    await act(async () => {});
    expect(screen.queryByText("talk.html")).toBeNull();
    expect(screen.getByText("other.html")).toBeTruthy();
    expect(count("get_recent_files")).toBe(loads);
    fireEvent.click(screen.getByLabelText("Clear search"));
    expect(screen.getByText("talk.html")).toBeTruthy();
  });

  it("shows a drag on the drop zone, imports a dropped deck and reloads the list in place", async () => {
    bridge.answer("validate_presentation", () => ({ valid: true, slide_count: 5, error: null, format: "kestrova" }));
    const { unmount } = await mount();
    fireEvent.click(screen.getByTitle("Slides"));
    await act(async () => {});
    const zone = () => document.querySelector("[data-slot=drop-zone]")!.getAttribute("data-dragging");
    act(() => bridge.emit(DRAG_DROP_EVENT, { type: "enter", paths: ["/d/new.html"] }));
    expect(zone()).toBe("true");
    act(() => bridge.emit(DRAG_DROP_EVENT, { type: "leave" }));
    expect(zone()).toBe("false");
    const loads = count("get_recent_files");
    await act(async () => bridge.emit(DRAG_DROP_EVENT, { type: "drop", paths: ["/d/a.png", "/d/new.html"] }));
    expect(bridge.calls.filter((call) => ["validate_presentation", "add_recent_file"].includes(call.command))).toEqual([
      { command: "validate_presentation", args: { path: "/d/new.html" } },
      { command: "add_recent_file", args: { path: "/d/new.html", slideCount: 5 } },
    ]);
    expect(count("get_recent_files")).toBe(loads + 1);
    expect(view()).toBe("slides-view");
    unmount();
    expect(bridge.listenerCount(DRAG_DROP_EVENT)).toBe(0);
  });

  it("shows why a dropped file is not a deck", async () => {
    bridge.answer("validate_presentation", () => ({ valid: false, slide_count: 0, error: "File not found", format: null }));
    await mount();
    await act(async () => bridge.emit(DRAG_DROP_EVENT, { type: "drop", paths: ["/d/gone.html"] }));
    expect(view()).toBe("help-view");
    expect(document.querySelector("[data-slot=unsupported-error]")?.textContent).toBe("File not found");
  });

  it("collapses the sidebar to its icons", async () => {
    await mount();
    fireEvent.click(screen.getByTitle("Collapse sidebar"));
    expect(screen.getByTitle("Expand sidebar").textContent).toBe("menu");
    expect(screen.getByTitle("Slides").textContent).toBe("slideshow");
  });
});
