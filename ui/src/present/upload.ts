// Upload of an image into a slot of the open deck, through the local server.

import { uploadFileName } from "./imageSlots";

/** What became of an upload: stored, or refused by the server with its reason. */
export type UploadOutcome = { stored: true } | { stored: false; reason: string };

/**
 * Posts the image for the slot. A failure status answers the server's text (its status when the
 * answer has none); a network failure rejects.
 */
export async function postSlotImage(port: number, slotId: string, file: File): Promise<UploadOutcome> {
  const form = new FormData();
  // The slot goes first, so that an oversized file is refused as missing rather than unnamed.
  form.append("slot", slotId);
  form.append("file", file, uploadFileName(file.name, file.type));
  const response = await fetch(`http://localhost:${port}/upload-image`, { method: "POST", body: form });
  if (response.ok) return { stored: true };
  const text = (await response.text().catch(() => "")).trim();
  return { stored: false, reason: text === "" ? `status ${response.status}` : text };
}

/** The line the slot's upload control shows after a failed upload, until the next one. */
export const uploadFailedLine = (reason: string) => `Image upload failed: ${reason}`;
