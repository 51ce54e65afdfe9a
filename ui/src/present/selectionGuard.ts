// Text selection in the presenter view: a selection begins only in text meant to be selected.
// The chrome is unselectable by its style, but WebKit lets a drag that begins there select the
// text it reaches (the notes, say), so a press on the chrome lets no selection begin until the
// button is up again.

export interface SelectionGuard {
  /** A mouse button went down on an element, unselectable or not. */
  pressed(unselectable: boolean): void;
  released(): void;
  /** Whether a selection beginning now, at an element unselectable or not, may go ahead. */
  allows(unselectable: boolean): boolean;
}

export function createSelectionGuard(): SelectionGuard {
  let pressOnChrome = false;
  return {
    pressed(unselectable) {
      pressOnChrome = unselectable;
    },
    released() {
      pressOnChrome = false;
    },
    allows(unselectable) {
      return !unselectable && !pressOnChrome;
    },
  };
}

/** Whether the event's target (an element or a text node) is unselectable by its style. */
export function unselectable(target: EventTarget | null): boolean {
  const node = target instanceof Node ? target : null;
  const element = node instanceof Element ? node : (node?.parentElement ?? null);
  if (!element) return false;
  const style = getComputedStyle(element);
  // WebKit knows the property only by its prefixed name.
  return (style.getPropertyValue("user-select") || style.getPropertyValue("-webkit-user-select")) === "none";
}
