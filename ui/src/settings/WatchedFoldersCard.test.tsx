import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostBridge, setBridge } from "../shell/bridge";
import { installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { WatchedFoldersCard } from "./WatchedFoldersCard";

let bridge: FakeBridge;
let folders: string[];

beforeEach(() => {
  bridge = installFakeBridge();
  folders = ["/home/me/Decks", "/srv/talks"];
  bridge.answer("get_watched_folders", () => [...folders]);
  bridge.answer("add_watched_folder", ({ folder }) => void folders.push(String(folder)));
  bridge.answer("remove_watched_folder", ({ folder }) => void (folders = folders.filter((f) => f !== folder)));
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setBridge(hostBridge);
});

const shown = () => [...document.querySelectorAll("li .font-mono")].map((row) => row.textContent);
const input = () => screen.getByPlaceholderText("Enter folder path, e.g. ~/presentations") as HTMLInputElement;
const addButton = () => screen.getByRole("button", { name: "Add" }) as HTMLButtonElement;
const settle = () => act(async () => {});

describe("WatchedFoldersCard", () => {
  it("shows the stored folders with the home folder as ~, and removes by the stored text", async () => {
    const changed = vi.fn();
    render(<WatchedFoldersCard onFoldersChanged={changed} />);
    await settle();
    expect(shown()).toEqual(["~/Decks", "/srv/talks"]);
    fireEvent.click(screen.getAllByTitle("Remove folder")[0]);
    await settle();
    expect(bridge.calls.find((call) => call.command === "remove_watched_folder")?.args).toEqual({
      folder: "/home/me/Decks",
    });
    expect(shown()).toEqual(["/srv/talks"]);
    expect(changed).toHaveBeenCalledTimes(1);
  });

  it("adds a typed folder trimmed, empties the box and reloads before telling the host", async () => {
    const loadsWhenTold: number[] = [];
    const changed = vi.fn(() =>
      loadsWhenTold.push(bridge.calls.filter((call) => call.command === "get_watched_folders").length),
    );
    render(<WatchedFoldersCard onFoldersChanged={changed} />);
    await settle();
    fireEvent.change(input(), { target: { value: "   " } });
    expect(addButton().disabled).toBe(true);
    fireEvent.change(input(), { target: { value: "  ~/Decks 2 " } });
    expect(addButton().disabled).toBe(false);
    fireEvent.keyDown(input(), { key: "Enter" });
    fireEvent.submit(input().form!);
    await settle();
    expect(bridge.calls.filter((call) => call.command === "add_watched_folder")).toEqual([
      { command: "add_watched_folder", args: { folder: "~/Decks 2" } },
    ]);
    expect(input().value).toBe("");
    expect(loadsWhenTold).toEqual([2]);
    expect(shown()).toEqual(["~/Decks", "/srv/talks", "~/Decks 2"]);
  });

  it("keeps the typed text and the list when the folder is refused", async () => {
    bridge.answer("add_watched_folder", rejectWith("'/nope' is not a valid directory"));
    const changed = vi.fn();
    render(<WatchedFoldersCard onFoldersChanged={changed} />);
    await settle();
    fireEvent.change(input(), { target: { value: "/nope" } });
    fireEvent.submit(input().form!);
    await settle();
    expect(input().value).toBe("/nope");
    expect(shown()).toEqual(["~/Decks", "/srv/talks"]);
    expect(changed).not.toHaveBeenCalled();
    expect(console.error).toHaveBeenCalledWith("Failed to add folder:", "'/nope' is not a valid directory");
  });

  const actionNotice = () => document.querySelector("[data-slot=folders-action-notice]")?.textContent ?? null;
  const FULL = "Failed to write folders file: No space left on device";

  it.each<[string, () => void]>([
    ["a typed folder", () => {
      fireEvent.change(input(), { target: { value: "/srv/new" } });
      fireEvent.submit(input().form!);
    }],
    ["the folder chosen in the dialog", () => fireEvent.click(screen.getByText("Add Folder"))],
    ["removing a folder", () => fireEvent.click(screen.getAllByTitle("Remove folder")[0])],
  ])("says in one line why %s failed, until the next try", async (_what, act) => {
    bridge.answer("pick_folder", () => "/srv/new");
    bridge.answer("add_watched_folder", rejectWith(FULL));
    bridge.answer("remove_watched_folder", rejectWith(FULL));
    render(<WatchedFoldersCard />);
    await settle();
    expect(actionNotice()).toBeNull();
    act();
    await settle();
    expect(actionNotice()).toMatch(new RegExp(`^Failed to (add|remove) folder: ${FULL}$`));
    expect(shown()).toEqual(["~/Decks", "/srv/talks"]);
    // The next try clears it, and its own outcome decides.
    bridge.answer("add_watched_folder", ({ folder }) => void folders.push(String(folder)));
    bridge.answer("remove_watched_folder", ({ folder }) => void (folders = folders.filter((f) => f !== folder)));
    act();
    await settle();
    expect(actionNotice()).toBeNull();
  });

  it("adds the folder chosen in the dialog; a cancelled dialog changes nothing", async () => {
    const picked: (string | null)[] = [null, "/mnt/slides"];
    bridge.answer("pick_folder", () => picked.shift());
    render(<WatchedFoldersCard />);
    await settle();
    fireEvent.click(screen.getByText("Add Folder"));
    await settle();
    expect(bridge.calls.some((call) => call.command === "add_watched_folder")).toBe(false);
    fireEvent.click(screen.getByText("Add Folder"));
    await settle();
    expect(shown()).toEqual(["~/Decks", "/srv/talks", "/mnt/slides"]);
  });

  it("says so when no folder is watched, and keeps its list when loading fails", async () => {
    folders = [];
    render(<WatchedFoldersCard />);
    await settle();
    expect(screen.getByText("No folders added yet.")).toBeTruthy();
    fireEvent.change(input(), { target: { value: "/srv/x" } });
    fireEvent.submit(input().form!);
    await settle();
    bridge.answer("get_watched_folders", rejectWith("Failed to read folders file: denied"));
    fireEvent.change(input(), { target: { value: "/srv/y" } });
    fireEvent.submit(input().form!);
    await settle();
    expect(shown()).toEqual(["/srv/x"]);
    expect(console.error).toHaveBeenCalledWith("Failed to load folders:", "Failed to read folders file: denied");
  });

  it("says that a damaged list could not be read and where it was kept, not that there are none", async () => {
    const kept = "/home/ann/.kestrova/folders.json.damaged-20261217T075012Z";
    bridge.answer(
      "get_watched_folders",
      rejectWith(`Failed to parse folders file: invalid type: map, expected a sequence (the unreadable file was kept as ${kept})`),
    );
    render(<WatchedFoldersCard />);
    await settle();
    expect(screen.queryByText("No folders added yet.")).toBeNull();
    const notice = () => document.querySelector("[data-slot=folders-notice]")?.textContent ?? null;
    expect(notice()).toBe(`The list of watched folders (folders.json) could not be read. The file was kept as ${kept}.`);
    // Adding a folder replaces the damaged list; the card then shows the new one.
    folders = [];
    bridge.answer("get_watched_folders", () => [...folders]);
    fireEvent.change(input(), { target: { value: "/srv/x" } });
    fireEvent.submit(input().form!);
    await settle();
    expect(notice()).toBeNull();
    expect(shown()).toEqual(["/srv/x"]);
  });
});
