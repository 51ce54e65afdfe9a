// Upload of an image into a slot of the open deck, through the local server.

import { uploadFileName } from "./imageSlots";

/**
 * Posts the image for the slot; true when the server stored it. A failure status answers false;
 * a network failure rejects.
 */
export async function postSlotImage(port: number, slotId: string, file: File): Promise<boolean> {
  const form = new FormData();
  // The slot goes first, so that an oversized file is refused as missing rather than unnamed.
  form.append("slot", slotId);
  form.append("file", file, uploadFileName(file.name, file.type));
  const response = await fetch(`http://localhost:${port}/upload-image`, { method: "POST", body: form });
  return response.ok;
}
