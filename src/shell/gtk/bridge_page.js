// The application bridge, page half: the only way the user interface reaches the backend.
// Injected at document start into the top frame of the main window, only for pages of the
// application's own origin, in the page's main world. It offers one frozen global:
//
//   window.__KESTROVA_BRIDGE__.invoke(name: string, args?: object): Promise<unknown>
//     Calls the command `name` ("start_presentation", "plugin:app|version", ...) with the JSON
//     object `args` (default {}; must survive structured cloning and JSON). Resolves with the
//     command's JSON result (null for commands without a value); rejects with the command's
//     error text, a string ("Command x not found", "invalid args `index` ...").
//
//   window.__KESTROVA_BRIDGE__.listen(event: string,
//                                     handler: (e: { event: string, payload: unknown }) => void)
//     : () => void
//     Calls `handler` for every application event named `event` until the returned function is
//     called. Events: "audience-viewport" (payload [width, height]) and "kestrova://drag-drop",
//     files dragged onto the window: {type: "enter", paths: string[], position: {x, y}},
//     {type: "over", position: {x, y}}, {type: "drop", paths: string[], position: {x, y}},
//     {type: "leave"} (positions in CSS pixels from the window's top left corner).
//
//   The event plugin's commands go through invoke as well: invoke("plugin:event|listen",
//   {event, handler}) with a function as `handler` resolves with the listener's event id, and the
//   function is called with {event, id, payload} for each later event of that name until
//   invoke("plugin:event|unlisten", {event, eventId: id}); invoke("plugin:event|emit",
//   {event, payload}) delivers an event to every listener of the page, of either kind.
//
// Nothing else is reachable from the page: the native message handler lives in an isolated
// script world, and frames of other origins see neither half.
(() => {
  "use strict";
  const post = MessagePort.prototype.postMessage;
  const apply = Reflect.apply;
  const pending = new Map();
  const listeners = new Map();
  // The event plugin's handlers by number, each with its event; the shell names the numbers to
  // call with each event, and a handler is called only with its own event.
  const callbacks = new Map();
  let nextCallback = 1;
  let nextId = 1;
  let port = null;

  const receive = (event) => {
    const message = event.data;
    if (!message) return;
    if (message.type === "answer") {
      const entry = pending.get(message.id);
      if (!entry) return;
      pending.delete(message.id);
      if (message.ok) entry.resolve(message.value);
      else entry.reject(message.value);
    } else if (message.type === "event") {
      const handlers = listeners.get(message.event);
      for (const handler of handlers ? [...handlers] : []) {
        try {
          handler({ event: message.event, payload: message.payload });
        } catch (error) {
          console.error(error);
        }
      }
      for (const [number, id] of message.handlers || []) {
        const callback = callbacks.get(number);
        if (!callback || callback.event !== message.event) continue;
        try {
          callback.handler({ event: message.event, id, payload: message.payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  };

  const take = (event) => {
    if (port || !event.ports || event.ports.length !== 1) return;
    port = event.ports[0];
    event.preventDefault();
    event.stopImmediatePropagation();
    document.removeEventListener("kestrova-bridge-port", take, true);
    port.onmessage = receive;
  };
  document.addEventListener("kestrova-bridge-port", take, true);
  if (!port) document.dispatchEvent(new Event("kestrova-bridge-ready"));

  const invoke = (name, args = {}) =>
    new Promise((resolve, reject) => {
      if (!port) {
        reject("The application bridge is not available");
        return;
      }
      if (typeof name !== "string") {
        reject("A command name must be a string");
        return;
      }
      if (args === null || typeof args !== "object" || Array.isArray(args)) {
        reject("The arguments of command " + name + " must be an object");
        return;
      }
      if (name === "plugin:event|listen" && typeof args.handler === "function") {
        const number = nextCallback++;
        callbacks.set(number, { event: args.event, handler: args.handler });
        args = { ...args, handler: number };
      }
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        apply(post, port, [{ type: "invoke", id, name, args }]);
      } catch (error) {
        pending.delete(id);
        reject(String((error && error.message) || error));
      }
    });

  const listen = (event, handler) => {
    if (typeof event !== "string" || typeof handler !== "function") {
      throw new TypeError("listen(event: string, handler: function)");
    }
    let handlers = listeners.get(event);
    if (!handlers) listeners.set(event, (handlers = new Set()));
    const entry = (e) => handler(e);
    handlers.add(entry);
    return () => {
      handlers.delete(entry);
    };
  };

  Object.defineProperty(window, "__KESTROVA_BRIDGE__", {
    value: Object.freeze({ invoke, listen }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
