// The page's own read of the published update manifest: one GET that must have answered, and its
// body been read, within a deadline, so that a host or proxy that never answers ends the check.

// How long the page waits for the manifest by default.
export const MANIFEST_DEADLINE_MS = 20_000;

export type Fetcher = (url: string, init: RequestInit) => Promise<Response>;

function seconds(ms: number): string {
  const value = ms / 1000;
  return `${value} ${value === 1 ? "second" : "seconds"}`;
}

// The manifest, parsed; rejects when the answer is no success, is no JSON, or does not arrive in
// time (the request is then aborted).
export async function fetchManifest(url: string, fetcher: Fetcher, deadlineMs: number): Promise<unknown> {
  const controller = new AbortController();
  let timer: ReturnType<typeof setTimeout> | undefined;
  // Settles the wait even when the fetcher does not give up on the abort.
  const expired = new Promise<never>((_, reject) => {
    timer = setTimeout(() => {
      controller.abort();
      reject(new Error(`the update manifest did not answer within ${seconds(deadlineMs)}`));
    }, deadlineMs);
  });
  const read = async () => {
    const response = await fetcher(url, { cache: "no-store", signal: controller.signal });
    if (!response.ok) throw new Error(`the update manifest at ${url} answered ${response.status}`);
    return (await response.json()) as unknown;
  };
  try {
    return await Promise.race([read(), expired]);
  } finally {
    clearTimeout(timer);
  }
}
