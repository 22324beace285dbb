// The page kit itself, in a plain page: the object a page finds is the shell's, member for
// member, and calls are checked and answered as the shell would. `window.expectedMembers` is the
// generated list of the interface's members. Writes PASS, or the failures, into #result.
"use strict";
(async function () {
  const failures = [];
  const expect = (what, actual, expected) => {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e) failures.push(what + ": got " + a + ", expected " + e);
  };
  const rejection = (promise) => promise.then((value) => "resolved " + JSON.stringify(value), (error) => error);
  const shell = window.ordovanShell;
  const mock = window.ordovanShellMock;

  const members = [];
  for (const [name, value] of Object.entries(shell)) {
    if (typeof value === "function") members.push(name);
    else for (const member of Object.keys(value)) members.push(name + "." + member);
  }
  for (const member of Object.keys(shell.window.getCurrent())) {
    if (member !== "label") members.push("window.getCurrent()." + member);
  }
  expect("members", members.sort(), [...window.expectedMembers].sort());
  expect("frozen", Object.isFrozen(shell) && Object.isFrozen(shell.fs), true);

  expect("unknown command", await rejection(shell.invoke("get_app_langage")),
    "command get_app_langage not found");
  expect("missing key", await rejection(shell.invoke("resolve_authorization", { clientId: "a", authorized: true })),
    "command resolve_authorization missing required key remember");
  expect("wrong kind", await rejection(shell.invoke("set_minimize_to_tray", { enabled: "yes" })),
    'invalid args `enabled` for command `set_minimize_to_tray`: invalid type: string "yes", expected a boolean');
  expect("out of range", await rejection(shell.invoke("fenetre_panneau_deplacer", { label: "panneau-1", x: 2 ** 31, y: 0 })),
    "invalid args `x` for command `fenetre_panneau_deplacer`: invalid value: integer `2147483648`, expected i32");
  expect("short geometry", await rejection(shell.invoke("fenetre_panneau_ouvrir", { panneaux: ["carte"], geometrie: [1, 2] })),
    "invalid args `geometrie` for command `fenetre_panneau_ouvrir`: invalid length 2, expected an array of length 4");
  expect("optional null", await rejection(shell.invoke("echelle_definir", { facteur: null })),
    'resolved {"largeur":1920,"hauteur":1080,"systeme":1,"auto":1,"applique":1}');
  expect("group method through invoke", await rejection(shell.invoke("fs.readFile", { path: "/a" })),
    "command fs.readFile not found");

  mock.reply("get_app_language", "en");
  mock.reply("ombrel_formater", (args) => args.source.trim() + "\n");
  mock.reject("read_text_file", "Failed to read file: No such file or directory (os error 2)");
  expect("canned", await shell.invoke("get_app_language"), "en");
  expect("computed", await shell.invoke("ombrel_formater", { source: "  a = 2  " }), "a = 2\n");
  expect("canned rejection", await rejection(shell.invoke("read_text_file", { path: "/none" })),
    "Failed to read file: No such file or directory (os error 2)");
  expect("example", await shell.invoke("fenetres_panneaux_lister"), ["panneau-1"]);

  mock.reply("fs.readFile", [1, 2, 255]);
  const bytes = await shell.fs.readFile("/data.bin");
  expect("bytes", [bytes instanceof Uint8Array, Array.from(bytes)], [true, [1, 2, 255]]);
  mock.reply("window.isMaximized", true);
  expect("handle", await shell.window.getCurrent().isMaximized(), true);
  expect("another window", (await shell.window.getByLabel("panneau-2")).label, "panneau-2");
  await shell.fs.writeFile("/big.bin", new Uint8Array(1 << 20));

  const heard = [];
  await shell.event.listen("selection-changed", (event) => heard.push(event));
  await shell.event.emit("selection-changed", { sample: "ECH-042" });
  mock.emit("ordovan://focus", { label: "main" });
  await shell.event.once("ordovan://focus", (event) => heard.push(event));
  mock.emit("ordovan://focus", { label: "main" });
  mock.emit("ordovan://focus", { label: "main" });
  await new Promise((resolve) => setTimeout(resolve, 50));
  expect("events", heard, [
    { event: "selection-changed", payload: { sample: "ECH-042" } },
    { event: "ordovan://focus", payload: { label: "main" } },
  ]);

  expect("calls", mock.calls.slice(-4).map((call) => [call.kind, call.name]), [
    ["call", "window.isMaximized"], ["call", "window.exists"], ["call", "fs.writeFile"], ["call", "event.emit"],
  ]);
  expect("the big write's path", mock.calls.at(-2).args.path, "/big.bin");

  document.getElementById("result").textContent = failures.length ? failures.join("\n") : "PASS";
})().catch((error) => {
  document.getElementById("result").textContent = "FAILED: " + error;
});
