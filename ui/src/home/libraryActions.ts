// The home screen's ways of opening and importing decks. The screen hands in its world (the
// commands, the store's start and the few pieces of its own state these actions touch).
import { errorText, firstDeckPath, isUnsupportedDeckError, isWebAddress, urlBoxAction } from "./rules";

export interface ValidationResult {
  valid: boolean;
  slide_count: number;
  error: string | null;
  format: string | null;
}

export interface LibraryWorld {
  invoke<T>(command: string, args?: Record<string, unknown>): Promise<T>;
  // The store's `startPresentation`; rejects with the start's error.
  startPresentation(localPath: string): Promise<void>;
  // The store's slide count of the deck just started.
  slideCount(): number;
  // Navigates to the presenter for the local copy of the deck.
  openPresenter(localPath: string): void;
  // Shows the text on the help view's "Unsupported HTML" tab; null clears it.
  setUnsupportedError(text: string | null): void;
  showUnsupported(text: string): void;
  setUrlInput(text: string): void;
  setDownloading(downloading: boolean): void;
  refreshLists(): void;
}

const NOT_A_DECK = "Not a valid kestrova presentation";

export function createLibraryActions(world: LibraryWorld) {
  // Records the deck in the library without waiting, then hands it to the presenter.
  const recordAndPresent = (path: string, localPath: string) => {
    world.invoke("add_recent_file", { path, slideCount: world.slideCount() }).catch(() => {});
    world.openPresenter(localPath);
  };

  async function presentFile(path: string): Promise<void> {
    world.setUnsupportedError(null);
    try {
      const localPath = isWebAddress(path) ? await world.invoke<string>("download_presentation", { url: path }) : path;
      await world.startPresentation(localPath);
      // A download is recorded by its address, so opening the entry downloads it again.
      recordAndPresent(path, localPath);
    } catch (error) {
      const text = errorText(error);
      if (isUnsupportedDeckError(text)) world.showUnsupported(text);
      else console.error("Failed to start presentation:", error);
    }
  }

  async function openUrlInput(input: string): Promise<void> {
    const action = urlBoxAction(input);
    if (action.kind === "nothing") return;
    world.setUnsupportedError(null);
    if (action.kind === "malformed") return;
    if (action.kind === "file") {
      world.setUrlInput("");
      await presentFile(action.path);
      return;
    }
    world.setDownloading(true);
    try {
      const localPath = await world.invoke<string>("download_presentation", { url: action.url });
      world.setUrlInput("");
      await world.startPresentation(localPath);
      recordAndPresent(action.url, localPath);
    } catch (error) {
      world.showUnsupported(errorText(error));
    } finally {
      world.setDownloading(false);
    }
  }

  async function openFileDialog(): Promise<void> {
    let path: string | null;
    try {
      path = await world.invoke<string | null>("open_file");
    } catch (error) {
      console.error("Failed to open file:", error);
      return;
    }
    if (typeof path === "string") await presentFile(path);
  }

  async function loadSample(): Promise<void> {
    let path: string;
    try {
      path = await world.invoke<string>("load_sample_presentation");
    } catch (error) {
      console.error("Failed to load sample:", error);
      return;
    }
    await presentFile(path);
  }

  async function addDroppedFile(path: string): Promise<void> {
    try {
      const result = await world.invoke<ValidationResult>("validate_presentation", { path });
      if (result.valid) {
        await world.invoke("add_recent_file", { path, slideCount: result.slide_count });
        world.refreshLists();
      } else {
        world.showUnsupported(result.error || NOT_A_DECK);
      }
    } catch (error) {
      console.error("Failed to add dropped file:", error);
    }
  }

  // A drop anywhere on the window imports its first deck file; other files are ignored.
  function dropFiles(paths: readonly string[] | undefined): void {
    const path = firstDeckPath(paths);
    if (path !== undefined) void addDroppedFile(path);
  }

  return { presentFile, openUrlInput, openFileDialog, loadSample, addDroppedFile, dropFiles };
}

export type LibraryActions = ReturnType<typeof createLibraryActions>;
