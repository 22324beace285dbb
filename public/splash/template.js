// Behaviour of the splash pages: the language, the rotating status line, and the events the
// shell sends while the backend starts. Edition texts come from editions.cmake.
(function () {
  "use strict";

  const ROTATION_MS = 2500;
  const FIRST_LAUNCH_MS = 8000;
  // The status line fades out over 0.3 s; its text changes once it is nearly invisible.
  const SWAP_MS = 200;

  const TEXTS = {
    en: {
      subtitle: {{subtitle_en_js}},
      systemTag: "System Boot",
      indicator: "Initializing",
      metaLeft: "Loading modules",
      footerRight: "Secure Session",
      messages: [
        {{starting_en_js}},
        "Loading analysis modules...",
        "Starting local server...",
        "Connecting to databases...",
        "Preparing interface...",
        "Almost ready...",
      ],
      firstLaunch: [
        "First launch detected...",
        "Creating databases and configuration files...",
        "This may take a moment on first run...",
        "Setting up analysis environment...",
        "Initializing reference data...",
        "Starting local server...",
        "Preparing interface...",
        "Almost ready...",
      ],
    },
    fr: {
      subtitle: {{subtitle_fr_js}},
      systemTag: "Démarrage",
      indicator: "Initialisation",
      metaLeft: "Chargement des modules",
      footerRight: "Session sécurisée",
      messages: [
        {{starting_fr_js}},
        "Chargement des modules d'analyse...",
        "Démarrage du serveur local...",
        "Connexion aux bases de données...",
        "Préparation de l'interface...",
        "Presque prêt...",
      ],
      firstLaunch: [
        "Premier lancement détecté...",
        "Création des bases de données et fichiers de configuration...",
        "Le premier démarrage peut prendre un peu plus de temps...",
        "Mise en place de l'environnement d'analyse...",
        "Initialisation des données de référence...",
        "Démarrage du serveur local...",
        "Préparation de l'interface...",
        "Presque prêt...",
      ],
    },
  };

  const state = {
    language: "en",
    firstLaunch: false,
    // Nothing sets it yet: the shell closes the splash window once the backend answers.
    ready: false,
    error: false,
    messageIndex: 0,
  };

  const status = document.getElementById("status");
  const errorBox = document.getElementById("error");
  let swapTimer = null;
  let rotationTimer = null;

  function texts() {
    return TEXTS[state.language];
  }

  function currentMessages() {
    return state.firstLaunch ? texts().firstLaunch : texts().messages;
  }

  // Payloads are meant to be strings; anything else is shown as its JSON text.
  function asText(payload) {
    if (typeof payload === "string") return payload;
    if (payload === undefined || payload === null) return "";
    return JSON.stringify(payload);
  }

  // A pending swap must not bring back a text that was replaced in the meantime.
  function cancelSwap() {
    if (swapTimer === null) return;
    clearTimeout(swapTimer);
    swapTimer = null;
  }

  function showStatus(text) {
    cancelSwap();
    status.style.opacity = "0";
    swapTimer = setTimeout(() => {
      swapTimer = null;
      status.textContent = text;
      status.style.opacity = "1";
    }, SWAP_MS);
  }

  function applyLanguage(code) {
    state.language = code === "fr" ? "fr" : "en";
    document.documentElement.lang = state.language;
    for (const element of document.querySelectorAll("[data-text]")) {
      element.textContent = texts()[element.dataset.text];
    }
    cancelSwap();
    status.textContent = texts().messages[0];
    status.style.opacity = "1";
  }

  function rotate() {
    if (state.error) return;
    const messages = currentMessages();
    state.messageIndex = (state.messageIndex + 1) % messages.length;
    showStatus(messages[state.messageIndex]);
  }

  function detectFirstLaunch() {
    if (state.ready || state.error) return;
    state.firstLaunch = true;
    state.messageIndex = 0;
  }

  function showError(payload) {
    state.error = true;
    clearInterval(rotationTimer);
    errorBox.textContent = asText(payload);
    errorBox.hidden = false;
    status.hidden = true;
    document.documentElement.classList.add("is-error");
  }

  // Only inside the shell; opened in a plain browser the page just keeps rotating.
  function listenToShell() {
    const shell = window.ordovanShell;
    const events = shell && shell.event;
    if (!events || typeof events.listen !== "function") return;
    const listen = (name, handler) => {
      const report = (error) => console.error("splash: cannot listen to " + name, error);
      try {
        Promise.resolve(events.listen(name, (event) => handler(event.payload))).catch(report);
      } catch (error) {
        report(error);
      }
    };
    listen("set-language", applyLanguage);
    listen("loading-status", (payload) => showStatus(asText(payload)));
    listen("loading-error", showError);
  }

  applyLanguage("en");
  setTimeout(detectFirstLaunch, FIRST_LAUNCH_MS);
  rotationTimer = setInterval(rotate, ROTATION_MS);
  listenToShell();
})();
