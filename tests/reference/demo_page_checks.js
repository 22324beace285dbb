// The demo backend's page under the page kit, as a user and the shell would drive it: its
// buttons call the commands with their arguments, the shell's answers and rejections reach its
// log, the panel-close event feeds its "Reopen", its title bar moves the window, and the menu's
// project items follow the page's state. Writes PASS, or the failures, into #page-kit-result.
"use strict";
window.addEventListener("load", async () => {
  const failures = [];
  const expect = (what, actual, expected) => {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e) failures.push(what + ": got " + a + ", expected " + e);
  };
  const mock = window.ordovanShellMock;
  const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
  const button = (command, label) =>
    [...document.querySelectorAll("button.cmd")].find((b) => b.title === command && (!label || b.textContent === label));
  const lastCall = () => {
    const call = mock.calls.at(-1);
    return call && [call.name, call.args];
  };
  // The body of the log's latest entry of that title, or null.
  const logged = (title) => {
    const entry = [...document.querySelectorAll("#log .entry")].find((e) => e.querySelector("b").textContent === title);
    return entry ? (entry.querySelector("pre") || { textContent: "" }).textContent : null;
  };

  try {
    expect("connected", document.getElementById("shell-chip").textContent, "shell: connected");
    expect("no preview banner", document.getElementById("no-shell-banner").classList.contains("visible"), false);

    mock.reply("get_app_language", "en");
    button("get_app_language").click();
    await settle();
    expect("language call", lastCall(), ["get_app_language", {}]);
    expect("language shown", logged("get_app_language"), "en");
    button("set_app_language", "Français").click();
    await settle();
    expect("language set", lastCall(), ["set_app_language", { language: "fr" }]);

    button("get_security_token").click();
    await settle();
    expect("token shown in part only", JSON.parse(logged("get_security_token")).length, 43);

    button("fenetre_panneau_ouvrir", "Open").click();
    await settle();
    expect("panel opened", lastCall(), ["fenetre_panneau_ouvrir", { panneaux: ["carte", "journal"] }]);
    mock.emit("fenetre-panneau-fermee", { label: "panneau-1", geometrie: [10, 20, 520, 760] });
    await settle();
    expect("panel status", document.getElementById("panel-status").textContent, "panneau-1 closed at [10, 20, 520, 760]");
    button("fenetre_panneau_ouvrir", "Reopen where closed").click();
    await settle();
    expect("reopened where it was", lastCall(),
      ["fenetre_panneau_ouvrir", { panneaux: ["carte", "journal"], geometrie: [10, 20, 520, 760] }]);

    // A field that is not a number reaches the shell as null: the shell's own rejection.
    document.querySelectorAll("label.field input")[2].value = "abc";
    button("fenetre_panneau_deplacer").click();
    await settle();
    expect("rejection shown", logged('fenetre_panneau_deplacer {"label":"panneau-1","x":null,"y":60}'),
      "invalid args `x` for command `fenetre_panneau_deplacer`: invalid type: null, expected i32");
    mock.reject("read_text_file", "Failed to read file: No such file or directory (os error 2)");
    button("read_text_file").click();
    await settle();
    expect("canned rejection shown", logged('read_text_file {"path":"demo/notes.txt"}'),
      "Failed to read file: No such file or directory (os error 2)");

    document.getElementById("window-minimize").click();
    await settle();
    expect("title bar", lastCall(), ["window.minimize", { label: "main" }]);

    mock.clickMenu("export_project");
    await settle();
    expect("no project yet", logged("showNotification (warning)"), "Aucun projet actif");
    mock.clickMenu("new_project");
    mock.clickMenu("close_project");
    await settle();
    expect("project closed, then the menu set up again", logged("projectMenu.init"), "");
    expect("menu event", logged("menu event: close_project"), "");
    mock.clickMenu("save");
    await settle();
    expect("menu handler", logged("menuHandlers.save"), "");
  } catch (error) {
    failures.push("threw: " + error);
  }
  const result = document.createElement("pre");
  result.id = "page-kit-result";
  result.textContent = failures.length ? failures.join("\n") : "PASS";
  document.body.append(result);
});
