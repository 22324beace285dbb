// What the notice says is filled in by the shell as it serves the page, as JSON: {lang, title,
// message, details, button, action, target}. "load" goes to `target`; "restart-backend" asks the
// shell.
(function () {
  "use strict";

  let notice = {};
  try {
    notice = JSON.parse(document.getElementById("notice").textContent) || {};
  } catch (error) {
    notice = {};
  }
  const text = (value) => (typeof value === "string" ? value : "");

  if (notice.lang === "fr" || notice.lang === "en") document.documentElement.lang = notice.lang;
  document.title = text(notice.title) || document.title;
  document.getElementById("heading").textContent = text(notice.title);
  document.getElementById("message").textContent = text(notice.message);
  const details = document.getElementById("details");
  details.textContent = text(notice.details);
  details.hidden = details.textContent === "";

  const button = document.getElementById("action");
  const failure = document.getElementById("failure");
  button.textContent = text(notice.button);
  button.hidden = button.textContent === "";
  button.addEventListener("click", async () => {
    failure.hidden = true;
    if (notice.action === "load") {
      location.replace(text(notice.target));
      return;
    }
    if (notice.action === "restart-backend" && window.ordovanShell) {
      button.disabled = true;
      try {
        await window.ordovanShell.app.restartBackend();
      } catch (error) {
        failure.textContent = String(error);
        failure.hidden = false;
        button.disabled = false;
      }
    }
  });
})();
