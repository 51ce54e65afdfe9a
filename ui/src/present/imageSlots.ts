// Image slots of the deck as the stage's page reports them, and where an upload or a pasted
// image goes.

export interface ImageSlot {
  id: string;
  slide: number;
  hasImage: boolean;
}

/**
 * At most this many entries of one "image-slots" message are read: a deck has a few slots, and a
 * list without end must not hold up the view or fill the control bar.
 */
export const MAX_IMAGE_SLOTS = 256;

/** An id the server takes for an upload: 1 to 64 ASCII letters, digits, "-" and "_". */
export function isSlotId(id: unknown): id is string {
  return typeof id === "string" && /^[A-Za-z0-9_-]{1,64}$/.test(id);
}

/** One entry as the deck page sent it, when it names a slot of the deck; null otherwise. */
function readSlot(entry: unknown, slideCount: number): ImageSlot | null {
  if (typeof entry !== "object" || entry === null) return null;
  const { id, slide, hasImage } = entry as { id?: unknown; slide?: unknown; hasImage?: unknown };
  if (!isSlotId(id) || typeof hasImage !== "boolean") return null;
  if (typeof slide !== "number" || !Number.isInteger(slide) || slide < 0 || slide >= slideCount) return null;
  return { id, slide, hasImage };
}

/**
 * The slot list of an "image-slots" window message, or null when the message is not one. The
 * message comes from the deck's page, so it is read as untrusted: of its first `MAX_IMAGE_SLOTS`
 * entries, only those with a valid slot id, a slide of the deck and a boolean are kept.
 */
export function readImageSlotsMessage(data: unknown, origin: string, port: number, slideCount: number): ImageSlot[] | null {
  if (origin !== `http://localhost:${port}`) return null;
  if (typeof data !== "object" || data === null) return null;
  const d = data as { type?: unknown; slots?: unknown };
  if (d.type !== "image-slots" || !Array.isArray(d.slots)) return null;
  const entries: unknown[] = d.slots;
  const slots: ImageSlot[] = [];
  for (let i = 0; i < Math.min(entries.length, MAX_IMAGE_SLOTS); i++) {
    const slot = readSlot(entries[i], slideCount);
    if (slot) slots.push(slot);
  }
  return slots;
}

/** Whether two slot lists hold the same entries in the same order. */
export function sameSlots(a: readonly ImageSlot[], b: readonly ImageSlot[]): boolean {
  return (
    a.length === b.length &&
    a.every((s, i) => s.id === b[i].id && s.slide === b[i].slide && s.hasImage === b[i].hasImage)
  );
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
