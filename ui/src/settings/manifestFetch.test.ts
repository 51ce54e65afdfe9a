import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fetchManifest, type Fetcher } from "./manifestFetch";

const MANIFEST_URL = "https://downloads.example/latest.json";
const DEADLINE = 5_000;

// A fetcher whose answer the test settles; it records the signal it was handed.
function pendingFetcher() {
  let signal: AbortSignal | undefined;
  let answer!: (response: Response) => void;
  const fetcher = vi.fn<Fetcher>((_, init) => {
    signal = init.signal ?? undefined;
    return new Promise<Response>((resolve) => (answer = resolve));
  });
  return { fetcher, signal: () => signal, answer: (response: Response) => answer(response) };
}

// A response whose head has come and whose body never does.
function headOnly(): Response {
  return { ok: true, status: 200, json: () => new Promise(() => {}) } as unknown as Response;
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("fetchManifest", () => {
  it("answers the parsed manifest, asking past the cache, and aborts nothing afterwards", async () => {
    const world = pendingFetcher();
    const manifest = fetchManifest(MANIFEST_URL, world.fetcher, DEADLINE);
    world.answer(new Response('{"version":"0.9.4"}', { status: 200 }));
    await expect(manifest).resolves.toEqual({ version: "0.9.4" });
    expect(world.fetcher).toHaveBeenCalledWith(MANIFEST_URL, expect.objectContaining({ cache: "no-store" }));
    await vi.advanceTimersByTimeAsync(DEADLINE * 2);
    expect(world.signal()?.aborted).toBe(false);
  });

  it.each([
    ["no answer at all", (_: ReturnType<typeof pendingFetcher>) => {}],
    ["a head whose body never comes", (world: ReturnType<typeof pendingFetcher>) => world.answer(headOnly())],
  ])("gives up at the deadline on %s, and aborts the request", async (_, arrange) => {
    const world = pendingFetcher();
    const manifest = fetchManifest(MANIFEST_URL, world.fetcher, DEADLINE);
    const outcome = manifest.then(
      () => "resolved",
      (error: Error) => error.message,
    );
    arrange(world);
    await vi.advanceTimersByTimeAsync(DEADLINE - 1);
    expect(world.signal()?.aborted).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(await outcome).toBe("the update manifest did not answer within 5 seconds");
    expect(world.signal()?.aborted).toBe(true);
  });

  it.each([
    ["a failed status", new Response("gone", { status: 404 }), `the update manifest at ${MANIFEST_URL} answered 404`],
    ["a body that is no JSON", new Response("<html>", { status: 200 }), /JSON|Unexpected/],
  ])("rejects %s", async (_, response, reason) => {
    const world = pendingFetcher();
    const manifest = fetchManifest(MANIFEST_URL, world.fetcher, DEADLINE);
    world.answer(response);
    await expect(manifest).rejects.toThrow(reason);
  });
});
