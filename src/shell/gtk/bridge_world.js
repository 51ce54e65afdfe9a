// The application bridge, isolated half. Injected at document start into the top frame of the
// main window, only for pages of the application's own origin, in the isolated script world
// "kestrova-bridge". Page scripts cannot reach this world: the native message handler
// (window.webkit.messageHandlers.kestrova) exists only here.
//
// The page half (bridge_page.js, main world) gets one end of a MessageChannel from this script
// and offers the page window.__KESTROVA_BRIDGE__ (see there for its exact API). Calls travel:
//   page invoke() -> MessagePort -> this script -> native handler -> command -> answer -> back.
// Application events travel: native shell -> __kestrovaBridgeDeliver() here -> MessagePort ->
// the page's listen() handlers.
(() => {
  "use strict";
  const handler = window.webkit.messageHandlers.kestrova;
  const channel = new MessageChannel();
  const port = channel.port1;

  const errorText = (error) =>
    typeof error === "string" ? error : String((error && error.message) || error);

  // One call to the backend: resolves with the command's value, rejects with its error text.
  const call = (name, args) =>
    handler
      .postMessage(JSON.stringify({ name, args, page: location.href }))
      .then((reply) => {
        const answer = JSON.parse(reply);
        if (answer.ok) return answer.value;
        throw answer.value;
      });

  port.onmessage = (event) => {
    const message = event.data;
    if (!message || message.type !== "invoke" || typeof message.id !== "number") return;
    const reply = (ok, value) => port.postMessage({ type: "answer", id: message.id, ok, value });
    let pending;
    try {
      pending = call(String(message.name), message.args);
    } catch (error) {
      reply(false, errorText(error));
      return;
    }
    pending.then(
      (value) => reply(true, value),
      (error) => reply(false, errorText(error)),
    );
  };

  // Hands the page half its port. Both halves run at document start, before any page script, in
  // an order WebKit does not fix: whichever comes second completes the hand-over, and a page half
  // that took the port cancels the event, so the port is handed exactly once.
  let handed = false;
  const hand = () => {
    if (handed) return;
    const offer = new MessageEvent("kestrova-bridge-port", { ports: [channel.port2], cancelable: true });
    handed = !document.dispatchEvent(offer);
    if (handed) document.removeEventListener("kestrova-bridge-ready", hand, true);
  };
  document.addEventListener("kestrova-bridge-ready", hand, true);
  hand();

  // Called by the shell (in this world) to deliver an application event to the page.
  // `handlers` are the page's event-plugin listeners of the event, as [handler, event id] pairs.
  globalThis.__kestrovaBridgeDeliver = (event, payloadJson, handlers) => {
    port.postMessage({ type: "event", event, payload: JSON.parse(payloadJson), handlers: handlers || [] });
  };
  // For the plugins' own scripts in this world.
  globalThis.__kestrovaBridgeCall = call;
})();
