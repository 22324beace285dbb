// window.ordovanShell: the page side of the shell's command channel. Injected at document
// start, in the top frame only, after `ordovanGrant` ({scheme, origins, label}) and qwebchannel.js.
(function () {
  "use strict";
  if (window.top !== window) return;
  const granted =
    location.protocol === ordovanGrant.scheme || ordovanGrant.origins.includes(location.origin);
  if (!granted) {
    // Other pages lose the raw transport too; the shell would refuse their messages anyway.
    delete window.qt;
    return;
  }
  if (window.ordovanShell) return;

  const pending = new Map();
  const listeners = new Map();
  let nextCallId = 1;
  let nextListenerId = 1;
  let bridge = null;
  const waiting = [];

  // The shell delivers replies through the global transport, so granted pages keep it. In a
  // page process just started again (after a crash) it may come a moment after the document:
  // calls made meanwhile wait for it.
  // Taken before the page's own scripts run, as the transport itself is looked up by name.
  const later = window.setTimeout.bind(window);
  function connect(attempt) {
    const transport = typeof qt === "object" && qt ? qt.webChannelTransport : undefined;
    if (transport) {
      openChannel(transport);
    } else if (attempt < 500) {
      later(() => connect(attempt + 1), 10);
    }
  }

  const openChannel = (transport) => new QWebChannel(transport, (channel) => {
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
  connect(0);

  function whenReady(send) {
    if (bridge) send();
    else waiting.push(send);
  }

  // One round trip: `kind` is "invoke" for the page commands, "call" for the groups below.
  function send(kind, name, args) {
    return new Promise((resolve, reject) => {
      const callId = String(nextCallId++);
      pending.set(callId, { resolve, reject });
      const text = JSON.stringify(args === undefined ? {} : args);
      whenReady(() => bridge[kind](callId, String(name), text));
    });
  }

  const invoke = (command, args) => send("invoke", command, args);
  const call = (method, args) => send("call", method, args);

  // ---- event ----
  function listen(name, handler) {
    if (typeof handler !== "function") return Promise.reject("handler must be a function");
    const id = nextListenerId++;
    if (!listeners.has(name)) listeners.set(name, new Map());
    listeners.get(name).set(id, handler);
    return Promise.resolve(() => {
      const handlers = listeners.get(name);
      if (handlers) handlers.delete(id);
    });
  }

  function once(name, handler) {
    let unlisten = () => {};
    const promise = listen(name, (event) => {
      unlisten();
      handler(event);
    });
    return promise.then((stop) => (unlisten = stop));
  }

  function unlisten(name, handler) {
    const handlers = listeners.get(name);
    if (!handlers) return;
    for (const [id, candidate] of handlers) {
      if (candidate === handler) handlers.delete(id);
    }
  }

  const emit = (name, payload) =>
    call("event.emit", { event: String(name), payload: payload === undefined ? null : payload });

  // ---- fs: bytes read are fetched once from the address the shell answers with; bytes
  // written cross the channel as base64, or, past a mebibyte, stay in a blob of the page that
  // the engine reads for the shell ----
  // The engine's fetch() does not read custom schemes; a request does. Taken before the page's
  // own scripts run, so that a library replacing XMLHttpRequest later changes nothing here.
  const PageRequest = XMLHttpRequest;
  function fetchBytes(address) {
    return new Promise((resolve, reject) => {
      const request = new PageRequest();
      request.open("GET", address);
      request.responseType = "arraybuffer";
      request.onload = () => (request.status === 200 ? resolve(request.response) : reject());
      request.onerror = () => reject();
      request.send();
    });
  }

  async function readFile(path) {
    const address = await call("fs.readFile", { path });
    const bytes = await fetchBytes(address).catch(() => {
      throw "failed to read '" + String(path) + "': the shell did not hand over the bytes";
    });
    return new Uint8Array(bytes);
  }

  function toBase64(bytes) {
    let binary = "";
    const chunk = 0x8000;
    for (let i = 0; i < bytes.length; i += chunk) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return btoa(binary);
  }

  const PageBlob = Blob;
  const PageURL = URL;
  const inBlobFrom = 1 << 20;
  async function writeFile(path, data) {
    const bytes = data instanceof Uint8Array ? data : new Uint8Array(data);
    if (bytes.length < inBlobFrom) return call("fs.writeFile", { path, data: toBase64(bytes) });
    const address = PageURL.createObjectURL(new PageBlob([bytes]));
    try {
      return await call("fs.writeFileFrom", { path, address });
    } finally {
      PageURL.revokeObjectURL(address);
    }
  }

  const fs = {
    readFile,
    readTextFile: (path) => call("fs.readTextFile", { path }),
    writeFile,
    writeTextFile: (path, contents) => call("fs.writeTextFile", { path, contents }),
    readDir: (path) => call("fs.readDir", { path }),
    copyFile: (from, to) => call("fs.copyFile", { from, to }),
    mkdir: (path, options) => call("fs.mkdir", { path, recursive: !!(options && options.recursive) }),
    removeDir: (path, options) =>
      call("fs.removeDir", { path, recursive: !!(options && options.recursive) }),
    removeFile: (path) => call("fs.removeFile", { path }),
    rename: (from, to) => call("fs.rename", { from, to }),
    exists: (path) => call("fs.exists", { path }),
  };

  // ---- window: a handle per label; the current window's label is known at once ----
  function windowHandle(label) {
    const on = (method, args) => call("window." + method, Object.assign({ label }, args));
    const handle = { label };
    for (const method of [
      "title", "show", "hide", "minimize", "unminimize", "maximize", "unmaximize",
      "toggleMaximize", "isMaximized", "isMinimized", "isVisible", "isFocused", "isFullscreen",
      "setFocus", "close", "innerSize", "outerPosition", "center", "scaleFactor",
      "startDragging",
    ]) {
      handle[method] = () => on(method);
    }
    handle.setTitle = (title) => on("setTitle", { title: String(title) });
    handle.setFullscreen = (fullscreen) => on("setFullscreen", { fullscreen: !!fullscreen });
    handle.setSize = (width, height) => on("setSize", { width, height });
    handle.setPosition = (x, y) => on("setPosition", { x, y });
    handle.startResizeDragging = (direction) =>
      on("startResizeDragging", { direction: String(direction) });
    return Object.freeze(handle);
  }

  const currentWindow = windowHandle(ordovanGrant.label);
  const windowGroup = {
    getCurrent: () => currentWindow,
    getByLabel: (label) =>
      call("window.exists", { label: String(label) }).then((found) =>
        found ? windowHandle(String(label)) : null,
      ),
  };

  Object.defineProperty(window, "ordovanShell", {
    value: Object.freeze({
      invoke,
      app: Object.freeze({
        getName: () => call("app.getName"),
        getVersion: () => call("app.getVersion"),
        getShellVersion: () => call("app.getShellVersion"),
        getInterfaceVersion: () => call("app.getInterfaceVersion"),
        // The shell's own pages only: starts the backend again after it kept ending.
        restartBackend: () => call("app.restartBackend"),
      }),
      fs: Object.freeze(fs),
      window: Object.freeze(windowGroup),
      opener: Object.freeze({ openUrl: (address) => call("opener.openUrl", { url: String(address) }) }),
      dialog: Object.freeze({
        open: (options) => call("dialog.open", options || {}),
        save: (options) => call("dialog.save", options || {}),
        message: (message, options) => call("dialog.message", Object.assign({}, options, { message: String(message) })),
        ask: (message, options) => call("dialog.ask", Object.assign({}, options, { message: String(message) })),
        confirm: (message, options) =>
          call("dialog.confirm", Object.assign({}, options, { message: String(message) })),
      }),
      event: Object.freeze({ listen, once, unlisten, emit }),
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
