// The audio practice panel over the real backend, with Chromium's stand-in microphone: a fresh
// take saved under the data folder with the thumbnail's badge, a continued take merged to WAV,
// playback and seeking, export through the save dialog, delete, the key "r" with a slide change
// while recording, a microphone that goes away mid-take, the Web Audio capture used when the
// recorder has no WebM type, and the error box for a refused or a missing microphone.
import { createHash } from "node:crypto";
import { existsSync } from "node:fs";
import { readFile, rm } from "node:fs/promises";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { caughtUp, freshFolder, launchApp, type App } from "./fixture";
import { presentDeck, removeDeckCopies, until, type Presenting } from "./present-support";

interface SlideAudioInfo {
  duration_ms: number;
  recorded_at: string;
  ext: string;
}
interface Meta {
  file_path: string;
  slides: Record<string, SlideAudioInfo>;
}

let app: App;
let deck: Presenting;
let exportFolder: string;
// The first take's length as the page decodes it (the stand-in microphone starts a little late, so
// it is somewhat shorter than the time recorded).
let firstTakeMs = 0;

const audioDir = (deckPath: string) =>
  join(app.home, ".kestrova", "audio", createHash("sha256").update(deckPath).digest("hex"));

async function meta(deckPath = deck.deckPath): Promise<Meta | null> {
  const path = join(audioDir(deckPath), "meta.json");
  return existsSync(path) ? (JSON.parse(await readFile(path, "utf8")) as Meta) : null;
}

const panel = (page: Page = app.page) => page.locator("[data-slot=audio-practice-panel]");
const part = (name: string, page: Page = app.page) => panel(page).locator(`[data-slot=${name}]`);
const recState = (page: Page = app.page) => panel(page).getAttribute("data-rec-state");
const playState = () => panel().getAttribute("data-play-state");
const badge = (slide: number) => app.page.locator(`[data-slide-index="${slide}"] [data-slot=audio-badge]`);
const currentSlide = async () =>
  ((await app.storeState()) as { presentation: { currentSlide: number } }).presentation.currentSlide;

/** A length as the panel shows it: minutes and whole seconds. */
const clock = (ms: number) => {
  const seconds = Math.floor(ms / 1000);
  return `${String(Math.floor(seconds / 60)).padStart(2, "0")}:${String(seconds % 60).padStart(2, "0")}`;
};

async function waitForState(state: string, page: Page = app.page) {
  await until(async () => (await recState(page)) === state, `the panel ${state}`);
}

/** Records for about `ms` milliseconds with the record button, and waits until it is saved. */
async function recordFor(ms: number, page: Page = app.page) {
  await part("audio-record", page).click();
  await waitForState("recording", page);
  await page.waitForTimeout(ms);
  await part("audio-stop-recording", page).click();
  await waitForState("idle", page);
}

interface Wav {
  channels: number;
  sampleRate: number;
  byteRate: number;
  bits: number;
  dataSize: number;
  seconds: number;
  peak: number;
}

function readWav(bytes: Buffer): Wav {
  expect(bytes.toString("ascii", 0, 4)).toBe("RIFF");
  expect(bytes.toString("ascii", 8, 16)).toBe("WAVEfmt ");
  expect(bytes.toString("ascii", 36, 40)).toBe("data");
  expect(bytes.readUInt32LE(4)).toBe(bytes.length - 8);
  const channels = bytes.readUInt16LE(22);
  const sampleRate = bytes.readUInt32LE(24);
  const dataSize = bytes.readUInt32LE(40);
  expect(dataSize).toBe(bytes.length - 44);
  let peak = 0;
  for (let i = 44; i + 1 < bytes.length; i += 2) peak = Math.max(peak, Math.abs(bytes.readInt16LE(i)));
  return {
    channels,
    sampleRate,
    byteRate: bytes.readUInt32LE(28),
    bits: bytes.readUInt16LE(34),
    dataSize,
    seconds: dataSize / (sampleRate * channels * 2),
    peak,
  };
}

/** The recording decoded by the page's own Web Audio: length, channels and loudest sample. */
function decodeInPage(bytes: Buffer) {
  return app.page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const context = new AudioContext();
    try {
      const buffer = await context.decodeAudioData(data.buffer);
      let peak = 0;
      for (const sample of buffer.getChannelData(0)) peak = Math.max(peak, Math.abs(sample));
      return { seconds: buffer.duration, channels: buffer.numberOfChannels, peak };
    } finally {
      await context.close();
    }
  }, bytes.toString("base64"));
}

beforeAll(async () => {
  app = await launchApp({ fakeMicrophone: "granted" });
  exportFolder = await freshFolder("audio-export");
  deck = await presentDeck(app, "present-basic.html");
  await until(async () => (await panel().count()) === 1, "the audio panel");
});

afterAll(async () => {
  await app?.close();
  await removeDeckCopies();
  if (exportFolder) await rm(exportFolder, { recursive: true, force: true });
});

describe("audio practice panel", () => {
  it("records a take, saves it under the deck's folder and shows the thumbnail's badge", async () => {
    await expect.poll(() => part("audio-status").textContent()).toBe("No recording");
    await expect.poll(() => part("audio-record").getAttribute("title")).toBe("Record (R)");
    await expect.poll(() => badge(0).count()).toBe(0);

    const started = Date.now();
    await part("audio-record").click();
    await waitForState("recording");
    await until(async () => (await part("audio-time").textContent()) === "REC 00:01", "a second on the clock");
    await app.page.waitForTimeout(600);
    await part("audio-stop-recording").click();
    await waitForState("idle");
    // The take lies within the time from the click on record to the panel's idle state.
    const elapsed = Date.now() - started;

    const stored = await meta();
    expect(stored?.file_path).toBe(deck.deckPath);
    expect(Object.keys(stored!.slides)).toEqual(["0"]);
    const info = stored!.slides["0"]!;
    expect(info.ext).toBe("webm");
    expect(info.duration_ms).toBeGreaterThanOrEqual(1500);
    expect(info.duration_ms).toBeLessThanOrEqual(elapsed);
    const bytes = await readFile(join(audioDir(deck.deckPath), "0.webm"));
    const decoded = await decodeInPage(bytes);
    // The stand-in microphone beeps: the take holds sound, about as long as it was recorded.
    expect(decoded.peak).toBeGreaterThan(0.01);
    expect(Math.abs(decoded.seconds * 1000 - info.duration_ms)).toBeLessThan(1000);
    firstTakeMs = decoded.seconds * 1000;

    await until(async () => (await badge(0).count()) === 1, "the badge on slide 1");
    await expect.poll(() => part("audio-record").getAttribute("title")).toBe("Continue recording (R)");
    await expect.poll(() => part("audio-time").textContent()).toBe(clock(info.duration_ms));
    expect(app.console.filter((line) => line.type === "error")).toEqual([]);
  });

  it("continues the take: one WAV with both takes' length, the earlier file gone", async () => {
    const before = (await meta())!.slides["0"]!.duration_ms;
    const started = Date.now();
    await part("audio-record").click();
    await waitForState("recording");
    await expect.poll(() => part("audio-time").textContent()).toBe(`REC+ ${clock(before)}`);
    await app.page.waitForTimeout(1500);
    await part("audio-stop-recording").click();
    await waitForState("idle");
    const elapsed = Date.now() - started;

    const info = (await meta())!.slides["0"]!;
    expect(info.ext).toBe("wav");
    await expect.poll(() => existsSync(join(audioDir(deck.deckPath), "0.webm"))).toBe(false);
    const wav = readWav(await readFile(join(audioDir(deck.deckPath), "0.wav")));
    expect([wav.bits, wav.byteRate]).toEqual([16, wav.sampleRate * wav.channels * 2]);
    expect(wav.channels).toBe(1);
    expect(wav.peak).toBeGreaterThan(300);
    // The stored length is the rendered one: the saved take's decoded length plus the new take's.
    expect(Math.abs(wav.seconds * 1000 - info.duration_ms)).toBeLessThanOrEqual(1);
    // About 1.5 s were recorded on top, within the time from the click on record to idle.
    expect(info.duration_ms - firstTakeMs).toBeGreaterThan(800);
    expect(info.duration_ms - firstTakeMs).toBeLessThanOrEqual(elapsed);
  });

  it("plays the recording, seeks on the bar, pauses and stops", async () => {
    await part("audio-play").click();
    await until(async () => (await playState()) === "playing", "playback");
    await expect.poll(() => part("audio-play").getAttribute("title")).toBe("Pause");
    await expect.poll(async () => (await app.storeState()).audio).toMatchObject({ isPlaying: true });
    const fill = async () => parseFloat((await part("audio-seek-fill").evaluate((el) => (el as HTMLElement).style.width)) || "0");
    await until(async () => (await fill()) > 0, "the bar filling");

    const duration = (await meta())!.slides["0"]!.duration_ms / 1000;
    const bar = (await part("audio-seek").boundingBox())!;
    const seeking = Date.now();
    await app.page.mouse.click(bar.x + bar.width * 0.75, bar.y + bar.height / 2);
    await part("audio-play").click();
    // Played on from three quarters for no longer than the two clicks took.
    const played = (Date.now() - seeking) / 1000;
    await expect.poll(() => playState()).toBe("paused");
    await until(async () => (await fill()) >= 74, "the position at three quarters");
    const paused = await fill();
    expect(paused).toBeLessThanOrEqual(Math.min(100, 76 + (played / duration) * 100));
    await expect.poll(() => part("audio-time").textContent()).toBe(clock(duration * paused * 10));

    await part("audio-stop-playback").click();
    await expect.poll(() => playState()).toBe("idle");
    await expect.poll(() => fill()).toBe(0);
    await expect.poll(() => part("audio-stop-playback").count()).toBe(0);
    await expect.poll(async () => (await app.storeState()).audio).toMatchObject({ isPlaying: false });
  });

  it("exports the recording to the path chosen in the save dialog", async () => {
    const dest = join(exportFolder, "narration.wav");
    await app.harness.clearRecords();
    await app.harness.scriptDialog("save_file", [null, dest]);
    await part("audio-download").click();
    await until(async () => (await app.harness.records()).some((r) => r.op === "save_file_dialog"), "the save dialog");
    const [dialog] = (await app.harness.records()).filter((r) => r.op === "save_file_dialog");
    expect(dialog).toMatchObject({ default_path: "slide-1.wav", filters: [{ name: "Audio", extensions: ["wav"] }] });
    // Cancelled: the path only comes with the second answer.
    expect(existsSync(dest)).toBe(false);

    await part("audio-download").click();
    await until(() => existsSync(dest), "the exported file");
    expect((await readFile(dest)).equals(await readFile(join(audioDir(deck.deckPath), "0.wav")))).toBe(true);
  });

  it("deletes the recording only after the inline confirmation", async () => {
    await part("audio-delete").click();
    await part("audio-delete-cancel").click();
    await part("audio-delete").waitFor();
    // A deletion the page had asked for would be on the audio files' queue before this listing.
    await caughtUp(app.page);
    const listed = await app.invoke("list_audio_slides", { filePath: deck.deckPath });
    expect(Object.keys(listed.value as object)).toEqual(["0"]);
    expect(existsSync(join(audioDir(deck.deckPath), "0.wav"))).toBe(true);

    await part("audio-delete").click();
    await expect.poll(() => part("audio-delete-confirm").textContent()).toBe("Delete");
    await part("audio-delete-confirm").click();
    await until(async () => (await badge(0).count()) === 0, "the badge gone");
    await expect.poll(() => existsSync(join(audioDir(deck.deckPath), "0.wav"))).toBe(false);
    await expect.poll(async () => (await meta())!.slides).toEqual({});
    await expect.poll(() => part("audio-status").textContent()).toBe("No recording");
  });

  it("starts on the key r and saves the take to its slide when the slide changes", async () => {
    await app.page.keyboard.press("ArrowRight");
    await until(async () => (await currentSlide()) === 1, "slide 2");
    await app.page.keyboard.press("r");
    await waitForState("recording");
    await app.page.waitForTimeout(1200);
    await app.page.keyboard.press("ArrowRight");
    await until(async () => (await currentSlide()) === 2, "slide 3");
    await until(async () => (await meta())?.slides["1"] !== undefined, "the take stored for slide 2");
    await expect.poll(async () => Object.keys((await meta())!.slides)).toEqual(["1"]);
    await until(async () => (await badge(1).count()) === 1, "the badge on slide 2");
    await expect.poll(() => badge(2).count()).toBe(0);
    await waitForState("idle");
    await expect.poll(() => part("audio-status").textContent()).toBe("No recording");

    // The key stops a running recording too.
    await app.page.keyboard.press("r");
    await waitForState("recording");
    await app.page.waitForTimeout(300);
    await app.page.keyboard.press("r");
    await waitForState("idle");
    await expect.poll(async () => Object.keys((await meta())!.slides).sort()).toEqual(["1", "2"]);
  });
});

// The page keeps the microphone's tracks, so that a test can take the device away mid-take.
function keepMicrophoneTracks() {
  const devices = navigator.mediaDevices;
  if (!devices) return;
  const page = window as unknown as { __microphoneTracks: MediaStreamTrack[] };
  page.__microphoneTracks = [];
  const request = devices.getUserMedia.bind(devices);
  devices.getUserMedia = async (constraints) => {
    const stream = await request(constraints);
    page.__microphoneTracks.push(...stream.getTracks());
    return stream;
  };
}

// As an unplugged device does: the track ends and says so.
function unplugMicrophone() {
  for (const track of (window as unknown as { __microphoneTracks: MediaStreamTrack[] }).__microphoneTracks) {
    track.stop();
    track.dispatchEvent(new Event("ended"));
  }
}

describe("audio practice panel when the microphone goes away mid-take", () => {
  it.each([
    ["media recorder", "webm", false],
    ["Web Audio capture", "wav", true],
  ])("saves the %s take and shows idle", async (_what, ext, withoutWebm) => {
    await app.page.addInitScript(keepMicrophoneTracks);
    if (withoutWebm) {
      await app.page.addInitScript(() => {
        MediaRecorder.isTypeSupported = (type: string) => type === "audio/mp4";
      });
    }
    const shown = await presentDeck(app, "present-basic.html");
    await until(async () => (await panel().count()) === 1, "the audio panel");
    await part("audio-record").click();
    await waitForState("recording");
    await until(async () => (await part("audio-time").textContent()) === "REC 00:01", "a second on the clock");
    await app.page.evaluate(unplugMicrophone);
    await waitForState("idle");

    const info = (await meta(shown.deckPath))?.slides["0"];
    expect(info?.ext).toBe(ext);
    expect(info!.duration_ms).toBeGreaterThanOrEqual(1000);
    const decoded = await decodeInPage(await readFile(join(audioDir(shown.deckPath), `0.${ext}`)));
    expect(Math.abs(decoded.seconds * 1000 - info!.duration_ms)).toBeLessThan(1000);
    await until(async () => (await badge(0).count()) === 1, "the badge on slide 1");
    await expect.poll(() => part("audio-record").getAttribute("title")).toBe("Continue recording (R)");
    // The panel shows the saved length, not a clock that kept running.
    await app.page.waitForTimeout(1200);
    await caughtUp(app.page);
    expect(await part("audio-time").textContent()).toBe(clock(info!.duration_ms));
    expect(app.console.filter((line) => line.type === "error")).toEqual([]);
  });
});

describe("audio practice panel with a recorder that has no WebM", () => {
  it("captures one channel through Web Audio and saves it as WAV", async () => {
    // As in WebKitGTK, whose recorder offers at most "audio/mp4".
    await app.page.addInitScript(() => {
      MediaRecorder.isTypeSupported = (type: string) => type === "audio/mp4";
    });
    const pcmDeck = await presentDeck(app, "present-basic.html");
    expect(await app.page.evaluate(() => MediaRecorder.isTypeSupported("audio/webm"))).toBe(false);
    await until(async () => (await panel().count()) === 1, "the audio panel");
    await recordFor(1500);

    const info = (await meta(pcmDeck.deckPath))!.slides["0"]!;
    expect(info.ext).toBe("wav");
    const wav = readWav(await readFile(join(audioDir(pcmDeck.deckPath), "0.wav")));
    const contextRate = await app.page.evaluate(async () => {
      const context = new AudioContext();
      const rate = context.sampleRate;
      await context.close();
      return rate;
    });
    expect([wav.channels, wav.sampleRate, wav.bits]).toEqual([1, contextRate, 16]);
    expect(wav.peak).toBeGreaterThan(300);
    expect(Math.abs(wav.seconds * 1000 - info.duration_ms)).toBeLessThan(400);

    // Continuing a WAV take merges as before.
    await recordFor(1000);
    const merged = (await meta(pcmDeck.deckPath))!.slides["0"]!;
    const mergedWav = readWav(await readFile(join(audioDir(pcmDeck.deckPath), "0.wav")));
    expect(merged.ext).toBe("wav");
    expect(mergedWav.channels).toBe(1);
    expect(Math.abs(mergedWav.seconds * 1000 - merged.duration_ms)).toBeLessThanOrEqual(1);
    expect(merged.duration_ms).toBeGreaterThan(info.duration_ms + 500);
    expect(app.console.filter((line) => line.type === "error")).toEqual([]);
  });
});

describe("audio practice panel with a microphone it cannot use", () => {
  const permission = "Microphone access needs to be enabled for Kestrova in your system's sound and privacy settings.";
  it.each([
    ["refused", "denied" as const, permission, true],
    ["missing", undefined, "No microphone found. Please connect or enable an input device.", false],
  ])("explains a %s microphone in the error box and stores nothing", async (_what, fakeMicrophone, message, offersSettings) => {
    const other = await launchApp({ fakeMicrophone });
    try {
      const shown = await presentDeck(other, "present-basic.html");
      await until(async () => (await panel(other.page).count()) === 1, "the audio panel");
      await part("audio-record", other.page).click();
      await until(async () => (await part("audio-error", other.page).count()) === 1, "the error box");
      await expect.poll(() => part("audio-error-message", other.page).textContent()).toBe(message);
      await expect.poll(() => part("audio-open-settings", other.page).count()).toBe(offersSettings ? 1 : 0);
      await expect.poll(() => recState(other.page)).toBe("idle");
      await expect.poll(() => other.console.some((line) => line.text.startsWith("[AudioRecorder] Failed to start recording:"))).toBe(true);
      await part("audio-dismiss", other.page).click();
      await expect.poll(() => part("audio-error", other.page).count()).toBe(0);
      expect(existsSync(join(other.home, ".kestrova", "audio", createHash("sha256").update(shown.deckPath).digest("hex")))).toBe(false);
    } finally {
      await other.close();
    }
  });
});
