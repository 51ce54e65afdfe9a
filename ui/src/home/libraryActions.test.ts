import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../shell/testing/fakeBridge";
import { createLibraryActions, type LibraryWorld } from "./libraryActions";

type Answer = (args: Record<string, unknown>) => unknown;

// A world that records, in one list, every command, start, navigation and state change.
function fakeWorld(answers: Record<string, Answer> = {}, start: (path: string) => Promise<void> = async () => {}) {
  const log: unknown[][] = [];
  let slides = 0;
  const world: LibraryWorld = {
    async invoke<T>(command: string, args: Record<string, unknown> = {}) {
      log.push(["invoke", command, args]);
      const answer = answers[command];
      if (!answer) throw `Command ${command} not found`;
      return (await answer(args)) as T;
    },
    async startPresentation(path) {
      log.push(["start", path]);
      await start(path);
      slides = 12;
    },
    slideCount: () => slides,
    openPresenter: (path) => log.push(["present", path]),
    setUnsupportedError: (text) => log.push(["error", text]),
    showUnsupported: (text) => log.push(["help", text]),
    setUrlInput: (text) => log.push(["url", text]),
    setDownloading: (flag) => log.push(["downloading", flag]),
    refreshLists: () => log.push(["refresh"]),
  };
  return { world, log, actions: createLibraryActions(world) };
}

const ok = () => null;
let consoleError: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  consoleError = vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("presentFile", () => {
  it("starts a local deck, records it with the store's slide count and opens the presenter", async () => {
    const { log, actions } = fakeWorld({ add_recent_file: ok });
    await actions.presentFile("/d/talk.html");
    expect(log).toEqual([
      ["error", null],
      ["start", "/d/talk.html"],
      ["invoke", "add_recent_file", { path: "/d/talk.html", slideCount: 12 }],
      ["present", "/d/talk.html"],
    ]);
  });

  it("downloads a web address first, records the address and presents the copy", async () => {
    const { log, actions } = fakeWorld({ download_presentation: () => "/tmp/kestrova-deck.html", add_recent_file: ok });
    await actions.presentFile("https://example.com/deck.html");
    expect(log).toEqual([
      ["error", null],
      ["invoke", "download_presentation", { url: "https://example.com/deck.html" }],
      ["start", "/tmp/kestrova-deck.html"],
      ["invoke", "add_recent_file", { path: "https://example.com/deck.html", slideCount: 12 }],
      ["present", "/tmp/kestrova-deck.html"],
    ]);
  });

  it("does not wait for the library to record the deck, and ignores its failure", async () => {
    const recorded = deferred<null>();
    const { log, actions } = fakeWorld({ add_recent_file: () => recorded.promise });
    await actions.presentFile("/d/talk.html");
    expect(log.at(-1)).toEqual(["present", "/d/talk.html"]);
    recorded.reject("Failed to write recent files: full");
    await Promise.resolve();
    expect(consoleError).not.toHaveBeenCalled();
  });

  it.each([
    ["a start refused for its format", "This HTML file is not a supported slide format.", true],
    ["a deck without slides", "No slides found in presentation.", true],
    ["a missing file", "Failed to read file: No such file or directory", false],
    ["the phrase in another case", "Not a supported slide format.", false],
  ])("routes %s", async (_name, text, toHelp) => {
    const { log, actions } = fakeWorld({}, () => Promise.reject(text));
    await actions.presentFile("/d/x.html");
    expect(log.slice(2)).toEqual(toHelp ? [["help", text]] : []);
    expect(consoleError.mock.calls).toEqual(toHelp ? [] : [["Failed to start presentation:", text]]);
  });

  it("routes a refused download like a refused start, and never starts", async () => {
    const text = "No slides found in the downloaded presentation.";
    const { log, actions } = fakeWorld({ download_presentation: () => Promise.reject(text) });
    await actions.presentFile("http://example.com/a.html");
    expect(log.map((entry) => entry[0])).toEqual(["error", "invoke", "help"]);
    expect(log.at(-1)).toEqual(["help", text]);
  });

  it("takes the message of an error object", async () => {
    const { log, actions } = fakeWorld({}, () => Promise.reject(new Error("No slides found in presentation.")));
    await actions.presentFile("/d/x.html");
    expect(log.at(-1)).toEqual(["help", "No slides found in presentation."]);
  });
});

describe("openUrlInput", () => {
  it("does nothing for an empty box", async () => {
    const { log, actions } = fakeWorld();
    await actions.openUrlInput("   ");
    expect(log).toEqual([]);
  });

  it("opens a file:// text as its decoded path, clearing the box first", async () => {
    const { log, actions } = fakeWorld({ add_recent_file: ok });
    await actions.openUrlInput(" file:///home/me/My%20Talk.html ");
    expect(log).toEqual([
      ["error", null],
      ["url", ""],
      ["error", null],
      ["start", "/home/me/My Talk.html"],
      ["invoke", "add_recent_file", { path: "/home/me/My Talk.html", slideCount: 12 }],
      ["present", "/home/me/My Talk.html"],
    ]);
  });

  it("ends quietly on a malformed escape and keeps the box's text", async () => {
    const { log, actions } = fakeWorld();
    await actions.openUrlInput("file:///d/100%.html");
    expect(log).toEqual([["error", null]]);
  });

  it("downloads anything else, clears the box once downloaded and records the typed address", async () => {
    const { log, actions } = fakeWorld({ download_presentation: () => "/tmp/kestrova-a.html", add_recent_file: ok });
    await actions.openUrlInput(" https://example.com/a.html ");
    expect(log).toEqual([
      ["error", null],
      ["downloading", true],
      ["invoke", "download_presentation", { url: "https://example.com/a.html" }],
      ["url", ""],
      ["start", "/tmp/kestrova-a.html"],
      ["invoke", "add_recent_file", { path: "https://example.com/a.html", slideCount: 12 }],
      ["present", "/tmp/kestrova-a.html"],
      ["downloading", false],
    ]);
  });

  it("shows every download failure on the help view and keeps the box's text", async () => {
    const text = "URL must start with http:// or https://";
    const { log, actions } = fakeWorld({ download_presentation: () => Promise.reject(text) });
    await actions.openUrlInput("/home/me/deck.html");
    expect(log).toEqual([
      ["error", null],
      ["downloading", true],
      ["invoke", "download_presentation", { url: "/home/me/deck.html" }],
      ["help", text],
      ["downloading", false],
    ]);
  });

  it("shows a failed start of the copy without matching, the box already empty", async () => {
    const text = "Failed to read file: gone";
    const { log, actions } = fakeWorld({ download_presentation: () => "/tmp/kestrova-a.html" }, () =>
      Promise.reject(text),
    );
    await actions.openUrlInput("https://example.com/a.html");
    expect(log.slice(3)).toEqual([["url", ""], ["start", "/tmp/kestrova-a.html"], ["help", text], ["downloading", false]]);
    expect(consoleError).not.toHaveBeenCalledWith("Failed to start presentation:", expect.anything());
  });
});

describe("openFileDialog and loadSample", () => {
  it("presents the chosen file; a cancelled dialog does nothing", async () => {
    const chosen: (string | null)[] = ["/d/a.html", null];
    const { log, actions } = fakeWorld({ open_file: () => chosen.shift(), add_recent_file: ok });
    await actions.openFileDialog();
    await actions.openFileDialog();
    expect(log.filter((entry) => entry[0] !== "error")).toEqual([
      ["invoke", "open_file", {}],
      ["start", "/d/a.html"],
      ["invoke", "add_recent_file", { path: "/d/a.html", slideCount: 12 }],
      ["present", "/d/a.html"],
      ["invoke", "open_file", {}],
    ]);
  });

  it.each([
    ["openFileDialog", "open_file", "Failed to open file:"],
    ["loadSample", "load_sample_presentation", "Failed to load sample:"],
  ] as const)("%s only logs a failure of %s", async (action, command, text) => {
    const refusal = "No sample presentations found. Add .html files to the samples/ directory.";
    const { log, actions } = fakeWorld({ [command]: () => Promise.reject(refusal) });
    await actions[action]();
    expect(log).toEqual([["invoke", command, {}]]);
    expect(consoleError.mock.calls).toEqual([[text, refusal]]);
  });

  it("presents the sample deck", async () => {
    const { log, actions } = fakeWorld({ load_sample_presentation: () => "/opt/samples/intro.html", add_recent_file: ok });
    await actions.loadSample();
    expect(log.at(-1)).toEqual(["present", "/opt/samples/intro.html"]);
  });
});

describe("dropped files", () => {
  const valid = { valid: true, slide_count: 4, error: null, format: "kestrova" };

  it("imports the first deck of a drop and reloads the lists, without presenting", async () => {
    const added = deferred<null>();
    const { log, actions } = fakeWorld({ validate_presentation: () => valid, add_recent_file: () => added.promise });
    actions.dropFiles(["/d/notes.txt", "/d/a.html", "/d/b.html"]);
    await vi.waitFor(() => expect(log).toHaveLength(2));
    // The lists reload only once the library holds the deck.
    expect(log).toEqual([
      ["invoke", "validate_presentation", { path: "/d/a.html" }],
      ["invoke", "add_recent_file", { path: "/d/a.html", slideCount: 4 }],
    ]);
    added.resolve(null);
    await vi.waitFor(() => expect(log.at(-1)).toEqual(["refresh"]));
  });

  it("does nothing for a drop without a deck", async () => {
    const { log, actions } = fakeWorld();
    actions.dropFiles(["/d/a.HTML", "/d/b.png"]);
    actions.dropFiles(undefined);
    await Promise.resolve();
    expect(log).toEqual([]);
  });

  it.each([
    ["the validation's reason", "No slides found in presentation.", "No slides found in presentation."],
    ["a fixed text without a reason", null, "Not a valid kestrova presentation"],
    ["a fixed text for an empty reason", "", "Not a valid kestrova presentation"],
  ])("shows a file that is not a deck on the help view with %s", async (_name, error, shown) => {
    const { log, actions } = fakeWorld({
      validate_presentation: () => ({ valid: false, slide_count: 0, error, format: null }),
    });
    await actions.addDroppedFile("/d/a.html");
    expect(log).toEqual([["invoke", "validate_presentation", { path: "/d/a.html" }], ["help", shown]]);
  });

  it.each([
    ["validate_presentation", { validate_presentation: () => Promise.reject("Failed to read file: denied") }],
    [
      "add_recent_file",
      { validate_presentation: () => valid, add_recent_file: () => Promise.reject("Failed to read file: denied") },
    ],
  ])("only logs a failure of %s", async (_name, answers) => {
    const { log, actions } = fakeWorld(answers);
    await actions.addDroppedFile("/d/a.html");
    expect(log.some((entry) => entry[0] === "refresh" || entry[0] === "help")).toBe(false);
    expect(consoleError.mock.calls).toEqual([["Failed to add dropped file:", "Failed to read file: denied"]]);
  });
});
