// The platform the web view reports: macOS or another.

export function isMacPlatform(platform: string): boolean {
  return platform.startsWith("Mac");
}

export const IS_MAC = isMacPlatform(typeof navigator === "undefined" ? "" : (navigator.platform ?? ""));
