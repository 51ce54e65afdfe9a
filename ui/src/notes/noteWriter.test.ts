import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createNoteWriter, RETRY_MS } from "./noteWriter";
import type { NoteTarget } from "./noteSaver";

const A: NoteTarget = { filePath: "/d/a.html", slideIndex: 0 };
const B: NoteTarget = { filePath: "/d/a.html", slideIndex: 1 };

// A storage stand-in whose disk can fill up: every write while it is full rejects with the reason.
function setup() {
  const stored = new Map<string, string>();
  const writes: { slideIndex: number; text: string }[] = [];
  let full: string | null = null;
  const writer = createNoteWriter({
    save: async (target, text) => {
      writes.push({ slideIndex: target.slideIndex, text });
      await Promise.resolve();
      if (full !== null) throw full;
      stored.set(`${target.filePath}#${target.slideIndex}`, text);
    },
    later: (ms, run) => {
      const timer = setTimeout(run, ms);
      return () => clearTimeout(timer);
    },
  });
  return {
    writer,
    writes,
    stored: (target: NoteTarget) => stored.get(`${target.filePath}#${target.slideIndex}`),
    fill: (reason = "Failed to write notes file: No space left on device") => void (full = reason),
    free: () => void (full = null),
  };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a write that fails", () => {
  it("keeps the note, says why, and stores it by itself once writes work again", async () => {
    const s = setup();
    await s.writer.write(A, "old");
    expect(s.writer.kept(A)).toBeUndefined();
    s.fill();
    await s.writer.write(A, "old and new");
    expect(s.stored(A)).toBe("old");
    expect(s.writer.kept(A)).toBe("old and new");
    expect(s.writer.failure).toBe("Failed to write notes file: No space left on device");
    // Tried again every few seconds while the disk is full, without another change.
    await vi.advanceTimersByTimeAsync(RETRY_MS * 2);
    expect(s.writes.filter((w) => w.text === "old and new")).toHaveLength(3);
    expect(s.writer.failure).not.toBeNull();
    s.free();
    await vi.advanceTimersByTimeAsync(RETRY_MS);
    expect(s.stored(A)).toBe("old and new");
    expect(s.writer.kept(A)).toBeUndefined();
    expect(s.writer.failure).toBeNull();
    // Nothing is left to try.
    const count = s.writes.length;
    await vi.advanceTimersByTimeAsync(RETRY_MS * 3);
    expect(s.writes).toHaveLength(count);
  });

  it("tries the kept notes again on the next change of any note", async () => {
    const s = setup();
    s.fill();
    await s.writer.write(A, "a");
    s.free();
    await s.writer.write(B, "b");
    await settle();
    expect([s.stored(A), s.stored(B)]).toEqual(["a", "b"]);
    expect(s.writer.failure).toBeNull();
  });

  it("lets the latest text of a note win over an earlier write that fails after it", async () => {
    const s = setup();
    s.fill();
    const first = s.writer.write(A, "first");
    s.free();
    // The earlier write was refused while the disk was full; the later one goes through.
    await Promise.all([first, s.writer.write(A, "second")]);
    expect(s.stored(A)).toBe("second");
    expect(s.writer.kept(A)).toBeUndefined();
    expect(s.writer.failure).toBeNull();
    await vi.advanceTimersByTimeAsync(RETRY_MS * 2);
    expect(s.stored(A)).toBe("second");
  });

  it("keeps saying so while the note is written again, and tells its listeners only of changes", async () => {
    const s = setup();
    const told: (string | null)[] = [];
    s.writer.subscribe(() => told.push(s.writer.failure));
    s.fill();
    await s.writer.write(A, "a");
    await s.writer.write(A, "ab");
    expect(told).toEqual(["Failed to write notes file: No space left on device"]);
    s.free();
    await s.writer.write(A, "abc");
    expect(told).toEqual(["Failed to write notes file: No space left on device", null]);
  });
});

describe("flush", () => {
  it("writes every kept note now and settles once nothing is in flight", async () => {
    const s = setup();
    s.fill();
    await s.writer.write(A, "a");
    await s.writer.write(B, "");
    s.free();
    await s.writer.flush();
    expect([s.stored(A), s.stored(B)]).toEqual(["a", ""]);
    expect(s.writer.failure).toBeNull();
  });

  it("settles when the disk is still full, keeping the notes", async () => {
    const s = setup();
    s.fill();
    await s.writer.write(A, "a");
    await s.writer.flush();
    expect(s.writer.kept(A)).toBe("a");
  });
});
