// Image slots of the deck as the stage's page reports them, and where an upload or a pasted
// image goes.

export interface ImageSlot {
  id: string;
  slide: number;
  hasImage: boolean;
}

/** The slot list of an "image-slots" window message, or null when the message is not one. */
export function readImageSlotsMessage(data: unknown, origin: string, port: number): ImageSlot[] | null {
  if (origin !== `http://localhost:${port}`) return null;
  if (typeof data !== "object" || data === null) return null;
  const d = data as { type?: unknown; slots?: unknown };
  if (d.type !== "image-slots" || !Array.isArray(d.slots)) return null;
  return d.slots as ImageSlot[];
}

export function slotsOfSlide(slots: readonly ImageSlot[], slide: number): ImageSlot[] {
  return slots.filter((s) => s.slide === slide);
}

/** A pasted image replaces the first empty slot of the slide, or the first slot when all are full. */
export function pasteTargetSlot(slideSlots: readonly ImageSlot[]): ImageSlot | null {
  return slideSlots.find((s) => !s.hasImage) ?? slideSlots[0] ?? null;
}

export function markSlotFilled(slots: readonly ImageSlot[], id: string): ImageSlot[] {
  return slots.map((s) => (s.id === id ? { ...s, hasImage: true } : s));
}

export interface ClipboardItemLike<F> {
  type: string;
  getAsFile(): F | null;
}

/** The file of the first clipboard item of an image type; the search ends at that item. */
export function firstClipboardImage<F>(items: ArrayLike<ClipboardItemLike<F>>): F | null {
  for (let i = 0; i < items.length; i++) {
    if (items[i].type.startsWith("image/")) return items[i].getAsFile();
  }
  return null;
}

const EXTENSION_BY_TYPE: Record<string, string> = {
  "image/png": "png",
  "image/jpeg": "jpg",
  "image/gif": "gif",
  "image/webp": "webp",
  "image/svg+xml": "svg",
};

/**
 * The file name sent with an upload. The server takes the image type from the name's extension;
 * a pasted image may come without one, and then gets a name from its type.
 */
export function uploadFileName(name: string, type: string): string {
  const dot = name.lastIndexOf(".");
  if (dot > 0 && dot < name.length - 1) return name;
  const ext = Object.prototype.hasOwnProperty.call(EXTENSION_BY_TYPE, type) ? EXTENSION_BY_TYPE[type] : null;
  return ext ? `image.${ext}` : name;
}
