import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostBridge, setBridge } from "../shell/bridge";
import { deferred, installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { UPDATE_PROGRESS_EVENT } from "../shell/updater";
import { SettingsView } from "./SettingsView";
import { UpdateBanner } from "./UpdateBanner";

let bridge: FakeBridge;

beforeEach(() => {
  bridge = installFakeBridge();
  bridge.answer("plugin:app|version", () => "0.9.3");
  bridge.answer("get_watched_folders", () => []);
  bridge.answer("plugin:updater|check", () => null);
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setBridge(hostBridge);
});

const settle = () => act(async () => {});
const count = (command: string) => bridge.calls.filter((call) => call.command === command).length;
const row = (label: string) => screen.getByText(label, { exact: true }).parentElement!;

describe("SettingsView", () => {
  it("shows the three cards, the default port, the version and the skill repository, and checks nothing by itself", async () => {
    render(<SettingsView />);
    await settle();
    const cards = [...document.querySelectorAll("[data-slot=settings-view] > *")].map((card) => card.getAttribute("data-slot"));
    expect(cards).toEqual(["watched-folders-card", "presentation-server-card", "about-card"]);
    expect(row("Port").textContent).toBe("Port9527 (default)");
    expect(row("Version").textContent).toBe("Version0.9.3Check for Updates");
    expect(row("Skill Repo").textContent).toBe("Skill Repogithub.com/kestrova-app/kestrova");
    expect(count("plugin:updater|check")).toBe(0);
  });

  it("leaves the version empty when the shell does not tell it", async () => {
    bridge.answer("plugin:app|version", rejectWith("Command plugin:app|version not found"));
    render(<SettingsView />);
    await settle();
    expect(row("Version").textContent).toBe("VersionCheck for Updates");
  });

  it("checks, downloads with the percentage and restarts", async () => {
    const check = deferred<unknown>();
    bridge.answer("plugin:updater|check", () => check.promise);
    const installed = deferred<null>();
    bridge.answer("plugin:updater|download_and_install", () => installed.promise);
    bridge.answer("plugin:process|restart", () => null);
    render(<SettingsView />);
    await settle();

    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    expect(screen.getByText("Checking...")).toBeTruthy();
    check.resolve({ version: "0.9.4" });
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Update to 0.9.4" }));
    await settle();
    expect(screen.getByText("Downloading 0%")).toBeTruthy();
    act(() => bridge.emit(UPDATE_PROGRESS_EVENT, { event: "Started", data: { contentLength: 400 } }));
    act(() => bridge.emit(UPDATE_PROGRESS_EVENT, { event: "Progress", data: { chunkLength: 100 } }));
    expect(screen.getByText("Downloading 25%")).toBeTruthy();
    expect(count("plugin:process|restart")).toBe(0);
    installed.resolve(null);
    await settle();
    expect(count("plugin:process|restart")).toBe(1);
  });
});

describe("SettingsView after a failure", () => {
  const failure = () => document.querySelector("[data-slot=update-failure]")?.textContent ?? null;

  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("a failed check says why beside the control, which offers the check again", async () => {
    bridge.answer("plugin:updater|check", rejectWith("Failed to check for updates: Could not resolve host"));
    const manifest = deferred<Response>();
    vi.stubGlobal("fetch", vi.fn(() => manifest.promise));
    render(<SettingsView />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    await settle();
    expect(screen.getByText("Checking...")).toBeTruthy();
    expect(failure()).toBeNull();
    manifest.reject(new TypeError("Failed to fetch"));
    await settle();
    expect(row("Version").textContent).toBe("Version0.9.3Check for Updates");
    expect(screen.getByRole("alert").textContent).toBe("Update check failed: Failed to fetch");

    // The next try starts without the old line.
    bridge.answer("plugin:updater|check", () => null);
    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    await settle();
    expect(screen.getByText("Up to date")).toBeTruthy();
    expect(failure()).toBeNull();
  });

  it("a failed installation says why beside the control", async () => {
    bridge.answer("plugin:updater|check", () => ({ version: "0.9.4" }));
    bridge.answer(
      "plugin:updater|download_and_install",
      rejectWith("Failed to install the update: the manifest names no platforms"),
    );
    render(<SettingsView />);
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Update to 0.9.4" }));
    await settle();
    expect(screen.getByRole("button", { name: "Check for Updates" })).toBeTruthy();
    expect(failure()).toBe("Update failed: Failed to install the update: the manifest names no platforms");
    expect(count("plugin:process|restart")).toBe(0);
  });
});

describe("UpdateBanner", () => {
  it("names the version the shell offers; Update Now goes to the settings, Later hides it", async () => {
    bridge.answer("plugin:updater|check", () => ({ version: "0.9.4" }));
    const onGoToSettings = vi.fn();
    render(<UpdateBanner onGoToSettings={onGoToSettings} />);
    await settle();
    expect(screen.getByRole("status").textContent).toContain("Version 0.9.4 is available");
    fireEvent.click(screen.getByRole("button", { name: "Update Now" }));
    expect(onGoToSettings).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(count("plugin:updater|check")).toBe(1);
  });

  it("shows nothing when no newer version is known", async () => {
    const { container } = render(<UpdateBanner onGoToSettings={() => {}} />);
    await settle();
    expect(container.innerHTML).toBe("");
  });
});
