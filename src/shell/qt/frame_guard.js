// In a frame of another origin than the backend's, inside a page of the backend: the clipboard
// stays out of the frame's reach. The engine allows a frame to write the clipboard in answer to
// a click whatever its settings say; the frame's own editing commands for the clipboard answer
// false instead, and it has no navigator.clipboard. Injected at document start, before the
// frame's scripts, after `ordovanFrameGuard` ({backend}).
(function () {
  "use strict";
  if (window.top === window || location.origin === ordovanFrameGuard.backend) return;
  const clipboardCommands = new Set(["copy", "cut", "paste"]);
  const run = Document.prototype.execCommand;
  Object.defineProperty(Document.prototype, "execCommand", {
    value: function execCommand(command, ...rest) {
      if (clipboardCommands.has(String(command).toLowerCase())) return false;
      return run.call(this, command, ...rest);
    },
    configurable: false,
    writable: false,
  });
  Object.defineProperty(Navigator.prototype, "clipboard", {
    get: () => undefined,
    configurable: false,
  });
})();
