import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { hostBridge, setBridge } from "../shell/bridge";
import { deferred, installFakeBridge, rejectWith, type FakeBridge } from "../shell/testing/fakeBridge";
import { RecentFileList } from "./RecentFileList";
import type { RecentFile } from "./rows";
import { deck } from "./testDecks";


let bridge: FakeBridge;
let recent: RecentFile[];
let watched: RecentFile[];

beforeEach(() => {
  bridge = installFakeBridge();
  recent = [];
  watched = [];
  bridge.answer("get_recent_files", () => recent);
  bridge.answer("scan_watched_folders", () => watched);
  bridge.answer("get_watched_folders", () => []);
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  setBridge(hostBridge);
});

const names = () =>
  [...document.querySelectorAll("[data-slot=file-row]")].map((row) => row.querySelector(".truncate")!.textContent);
const loads = () => bridge.calls.filter((call) => call.command === "get_recent_files").length;
const settle = () => act(async () => {});

describe("RecentFileList", () => {
  it("loads both lists together, again for every new refresh key, and not when the search changes", async () => {
    recent = [deck("/home/ann/talks/a.html", { slide_count: 3, format: "kestrova", last_opened: "2026-03-07T12:00:00Z" })];
    watched = [deck("/home/ann/talks/a.html"), deck("/srv/decks/b.html", { format: "tessarine" })];
    const { rerender } = render(<RecentFileList onPresent={() => {}} refreshKey={0} />);
    await settle();
    expect(bridge.calls.map((call) => call.command)).toEqual([
      "get_recent_files",
      "scan_watched_folders",
      "get_watched_folders",
    ]);
    expect(names()).toEqual(["a.html", "b.html"]);
    const rows = document.querySelectorAll("[data-slot=file-row]");
    expect(rows[0].textContent).toContain("~/talks/ · 3 slides · Mar 7");
    expect(rows[0].querySelector("[title='Created by kestrova skill']")?.textContent).toBe("K");
    expect(rows[1].textContent).toContain("/srv/decks/");

    rerender(<RecentFileList onPresent={() => {}} refreshKey={0} searchQuery="b" />);
    await settle();
    expect(names()).toEqual(["b.html"]);
    expect(loads()).toBe(1);

    recent = [];
    rerender(<RecentFileList onPresent={() => {}} refreshKey={1} searchQuery="b" />);
    await settle();
    expect(loads()).toBe(2);
    expect(names()).toEqual(["b.html"]);
  });

  it("keeps the rows it has when a load fails", async () => {
    recent = [deck("/d/a.html")];
    const { rerender } = render(<RecentFileList onPresent={() => {}} refreshKey={0} />);
    await settle();
    bridge.answer("scan_watched_folders", rejectWith("boom"));
    rerender(<RecentFileList onPresent={() => {}} refreshKey={1} />);
    await settle();
    expect(names()).toEqual(["a.html"]);
    expect(console.error).toHaveBeenCalledWith("Failed to load files:", "boom");
  });

  it.each([
    ["recent.json", "get_recent_files", "Failed to parse recent files", "The list of recent decks (recent.json)", ["w.html"]],
    ["folders.json", "get_watched_folders", "Failed to parse folders file", "The list of watched folders (folders.json)", ["r.html"]],
  ])("lists what it can read when %s is damaged, and says where it was kept", async (file, command, prefix, subject, shown) => {
    recent = [deck("/r/r.html")];
    watched = file === "folders.json" ? [] : [deck("/w/w.html")];
    const kept = `/home/ann/.kestrova/${file}.damaged-20261217T075012Z`;
    bridge.answer(command, rejectWith(`${prefix}: EOF while parsing a list (the unreadable file was kept as ${kept})`));
    render(<RecentFileList onPresent={() => {}} limit={5} />);
    await settle();
    expect(names()).toEqual(shown);
    const lines = [...document.querySelectorAll("[data-slot=library-notice]")].map((line) => line.textContent);
    expect(lines).toEqual([`${subject} could not be read. The file was kept as ${kept}.`]);
  });

  it("says so even with no row to show, and stops once the list reads again", async () => {
    bridge.answer("get_recent_files", rejectWith("Failed to read recent files: Permission denied (os error 13)"));
    const { container, rerender } = render(<RecentFileList onPresent={() => {}} refreshKey={0} />);
    await settle();
    expect(container.textContent).toBe("The list of recent decks (recent.json) could not be read.");
    bridge.answer("get_recent_files", () => []);
    rerender(<RecentFileList onPresent={() => {}} refreshKey={1} />);
    await settle();
    expect(container.innerHTML).toBe("");
  });

  it("shows the answer of the latest load when an earlier one answers last", async () => {
    const first = deferred<RecentFile[]>();
    bridge.answer("get_recent_files", () => first.promise);
    const { rerender } = render(<RecentFileList onPresent={() => {}} refreshKey={0} />);
    bridge.answer("get_recent_files", () => [deck("/d/new.html")]);
    rerender(<RecentFileList onPresent={() => {}} refreshKey={1} />);
    await settle();
    first.resolve([deck("/d/old.html")]);
    await settle();
    expect(names()).toEqual(["new.html"]);
  });

  it("renders nothing for an empty library, and says what a search did not match", async () => {
    const { container, rerender } = render(<RecentFileList onPresent={() => {}} />);
    await settle();
    expect(container.innerHTML).toBe("");
    rerender(<RecentFileList onPresent={() => {}} searchQuery="q3" />);
    expect(container.textContent).toBe('No slides matching "q3"');
  });

  it("opens a row on click but not through its actions, which call their commands", async () => {
    recent = [deck("/d/a.html")];
    watched = [deck("/w/b.html")];
    bridge.answer("reveal_in_folder", () => null);
    bridge.answer("remove_recent_file", () => null);
    const onPresent = vi.fn();
    render(<RecentFileList onPresent={onPresent} />);
    await settle();
    fireEvent.click(screen.getByText("a.html"));
    expect(onPresent).toHaveBeenCalledWith("/d/a.html");
    // Watched rows cannot be removed from the recents.
    expect(screen.getAllByTitle("Remove from recents")).toHaveLength(1);
    fireEvent.click(screen.getAllByTitle("Open containing folder")[1]);
    fireEvent.click(screen.getByTitle("Remove from recents"));
    await settle();
    expect(onPresent).toHaveBeenCalledTimes(1);
    expect(bridge.calls.slice(3, 5)).toEqual([
      { command: "reveal_in_folder", args: { path: "/w/b.html" } },
      { command: "remove_recent_file", args: { path: "/d/a.html" } },
    ]);
    expect(loads()).toBe(2);
  });

  it("opens a row on Enter on the row itself, not on Enter on one of its actions or another key", async () => {
    recent = [deck("/d/a.html")];
    const onPresent = vi.fn();
    render(<RecentFileList onPresent={onPresent} />);
    await settle();
    const row = document.querySelector<HTMLElement>("[data-slot=file-row]")!;
    expect(row.tabIndex).toBe(0);
    for (const title of ["Open containing folder", "Remove from recents", "Delete file"]) {
      fireEvent.keyDown(screen.getByTitle(title), { key: "Enter" });
    }
    fireEvent.keyDown(row, { key: " " });
    expect(onPresent).not.toHaveBeenCalled();
    expect(fireEvent.keyDown(row, { key: "Enter" })).toBe(false);
    expect(onPresent).toHaveBeenCalledWith("/d/a.html");
    expect(onPresent).toHaveBeenCalledTimes(1);
  });

  it("deletes a file only once the question is confirmed, then reloads", async () => {
    recent = [deck("/d/My Talk.html")];
    bridge.answer("delete_file", () => null);
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(<RecentFileList onPresent={() => {}} />);
    await settle();
    fireEvent.click(screen.getByTitle("Delete file"));
    await settle();
    expect(confirm).toHaveBeenCalledWith('Delete "My Talk.html" from disk? This cannot be undone.');
    expect(bridge.calls.some((call) => call.command === "delete_file")).toBe(false);
    fireEvent.click(screen.getByTitle("Delete file"));
    await settle();
    expect(bridge.calls.filter((call) => call.command === "delete_file")).toEqual([
      { command: "delete_file", args: { path: "/d/My Talk.html" } },
    ]);
    expect(loads()).toBe(2);
  });

  it("does not reload after a refused delete", async () => {
    recent = [deck("/d/a.html")];
    bridge.answer("delete_file", rejectWith("Failed to delete file: denied"));
    vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<RecentFileList onPresent={() => {}} />);
    await settle();
    fireEvent.click(screen.getByTitle("Delete file"));
    await settle();
    expect(loads()).toBe(1);
    expect(console.error).toHaveBeenCalledWith("Failed to delete file:", "Failed to delete file: denied");
  });

  it("puts only the page shown into the document and pages through 25 rows", async () => {
    watched = Array.from({ length: 25 }, (_, i) => deck(`/w/deck-${i}.html`));
    render(<RecentFileList onPresent={() => {}} pageSize={10} />);
    await settle();
    const pager = () =>
      [...document.querySelectorAll("[data-slot=pager] .tabular-nums")].map((text) => text.textContent).join(" | ");
    expect(names()).toHaveLength(10);
    expect(pager()).toBe("1–10 of 25 | 1 / 3");
    fireEvent.click(screen.getByLabelText("Next page"));
    fireEvent.click(screen.getByLabelText("Next page"));
    expect(names()).toEqual(["deck-20.html", "deck-21.html", "deck-22.html", "deck-23.html", "deck-24.html"]);
    expect(pager()).toBe("21–25 of 25 | 3 / 3");
    expect(screen.getByLabelText("Next page")).toHaveProperty("disabled", true);
    expect(screen.getByLabelText("Previous page")).toHaveProperty("disabled", false);
  });

  it("returns to the first page when the search changes", async () => {
    watched = Array.from({ length: 25 }, (_, i) => deck(`/w/deck-${i}.html`));
    const { rerender } = render(<RecentFileList onPresent={() => {}} pageSize={10} />);
    await settle();
    fireEvent.click(screen.getByLabelText("Next page"));
    fireEvent.click(screen.getByLabelText("Next page"));
    rerender(<RecentFileList onPresent={() => {}} pageSize={10} searchQuery="deck" />);
    expect(names()[0]).toBe("deck-0.html");
  });

  it("keeps a way back when the list shrinks under the page shown", async () => {
    watched = Array.from({ length: 11 }, (_, i) => deck(`/w/deck-${i}.html`));
    const { rerender } = render(<RecentFileList onPresent={() => {}} pageSize={10} refreshKey={0} />);
    await settle();
    fireEvent.click(screen.getByLabelText("Next page"));
    watched = watched.slice(0, 10);
    rerender(<RecentFileList onPresent={() => {}} pageSize={10} refreshKey={1} />);
    await settle();
    expect(names()).toEqual([]);
    fireEvent.click(screen.getByLabelText("Previous page"));
    expect(names()).toHaveLength(10);
    expect(document.querySelector("[data-slot=pager]")).toBeNull();
  });

  it("caps each source at the limit and shows no pager", async () => {
    recent = Array.from({ length: 6 }, (_, i) => deck(`/r/${i}.html`));
    watched = Array.from({ length: 6 }, (_, i) => deck(`/w/${i}.html`));
    render(<RecentFileList onPresent={() => {}} limit={5} />);
    await settle();
    expect(names()).toHaveLength(10);
    expect(document.querySelector("[data-slot=pager]")).toBeNull();
    expect(screen.getByText("Recent Slides").className).toContain("section-label");
  });
});
