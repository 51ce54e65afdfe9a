// The opener's link handling, in the bridge's isolated world of the main window's pages. A click
// with the primary button that the page did not handle, without Meta or Alt (the Linux keys in
// place of Command and Option), on a link whose target is "_blank" or clicked with Control or
// Shift, to an "http:", "https:", "mailto:" or "tel:" address, opens the address in the desktop's
// default application instead of navigating the page.
(() => {
  "use strict";
  const schemes = new Set(["http:", "https:", "mailto:", "tel:"]);
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
    const link = start ? start.closest("a[href]") : null;
    if (!link || typeof link.href !== "string") return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol)) return;
    event.preventDefault();
    globalThis.__kestrovaBridgeCall("plugin:opener|open_url", { url: url.href }).catch((error) => {
      console.error("Failed to open link:", error);
    });
  });
})();
