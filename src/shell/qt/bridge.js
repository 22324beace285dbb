// window.ordovanShell: the page side of the shell's command channel. Injected at document
// start, in the top frame only, after `ordovanGrant` ({scheme, hosts}) and qwebchannel.js.
(function () {
  "use strict";
  if (window.top !== window) return;
  const granted =
    location.protocol === ordovanGrant.scheme || ordovanGrant.hosts.includes(location.hostname);
  if (!granted) {
    // Other pages lose the raw transport too; the shell would refuse their messages anyway.
    delete window.qt;
    return;
  }
  // The shell delivers replies through the global transport, so granted pages keep it.
  const transport = typeof qt === "object" && qt ? qt.webChannelTransport : undefined;
  if (!transport || window.ordovanShell) return;

  const pending = new Map();
  const listeners = new Map();
  let nextCallId = 1;
  let nextListenerId = 1;
  let bridge = null;
  const waiting = [];

  new QWebChannel(transport, (channel) => {
    bridge = channel.objects.ordovanBridge;
    bridge.replied.connect((callId, ok, payload) => {
      const call = pending.get(callId);
      if (!call) return;
      pending.delete(callId);
      if (ok) {
        call.resolve(JSON.parse(payload));
      } else {
        call.reject(payload);
      }
    });
    bridge.eventEmitted.connect((name, payloadJson) => {
      const handlers = listeners.get(name);
      if (!handlers) return;
      const event = { event: name, payload: JSON.parse(payloadJson) };
      for (const handler of [...handlers.values()]) {
        try {
          handler(event);
        } catch (error) {
          console.error(error);
        }
      }
    });
    for (const send of waiting.splice(0)) send();
    // Once the page's own scripts have run and registered their listeners, the shell may
    // deliver the events it kept for this page.
    if (document.readyState === "loading") {
      document.addEventListener("DOMContentLoaded", () => bridge.pageReady(), { once: true });
    } else {
      bridge.pageReady();
    }
  });

  function whenReady(send) {
    if (bridge) send();
    else waiting.push(send);
  }

  function invoke(command, args) {
    return new Promise((resolve, reject) => {
      const callId = String(nextCallId++);
      pending.set(callId, { resolve, reject });
      const text = JSON.stringify(args === undefined ? {} : args);
      whenReady(() => bridge.invoke(callId, String(command), text));
    });
  }

  function unlistenFor(name, id) {
    return () => {
      const handlers = listeners.get(name);
      if (handlers) handlers.delete(id);
    };
  }

  function listen(name, handler) {
    if (typeof handler !== "function") return Promise.reject("handler must be a function");
    const id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(unlistenFor(name, id));
  }

  function once(name, handler) {
    let unlisten = () => {};
    const promise = listen(name, (event) => {
      unlisten();
      handler(event);
    });
    return promise.then((stop) => (unlisten = stop));
  }

  Object.defineProperty(window, "ordovanShell", {
    value: Object.freeze({
      invoke,
      event: Object.freeze({ listen, once }),
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
