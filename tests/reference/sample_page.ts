// A page's script that uses every member of window.ordovanShell, checked against the
// definitions with `tsc --noEmit --strict`. Each @ts-expect-error line is a mistake the
// definitions must catch: if it compiled, tsc would fail on the unused directive.
/// <reference path="ordovan-shell.d.ts" />

async function everyMember(): Promise<void> {
  const shell = window.ordovanShell;

  // Page commands: arguments of every kind, and replies of their own types.
  const language: string = await shell.invoke("get_app_language");
  await shell.invoke("set_app_language", { language });
  const text: string = await shell.invoke("read_text_file", { path: "/tmp/a.txt" });
  await shell.invoke("write_text_file", { path: "/tmp/b.txt", content: text });
  const conditions = await shell.invoke("menu_conditions", { modules: ["ombrel"] });
  const ombrelShown: boolean | undefined = conditions.modules["ombrel"];
  await shell.invoke("resolve_authorization", { clientId: "lims", authorized: true, remember: false });
  const run: OrdovanShell.OmbrelSortie = await shell.invoke("ombrel_executer", {
    jeton: 42, source: "a = 2", profil: null, moteur: "nexus", conserver: false,
  });
  const results: string | null = run.resultats;
  const slot: string = await shell.invoke("fenetre_panneau_ouvrir", {
    panneaux: ["carte"], geometrie: [10, 20, 520, 760],
  });
  const geometry: OrdovanShell.Geometry = await shell.invoke("fenetre_panneau_geometrie", { label: slot });
  await shell.invoke("fenetre_panneau_deplacer", { label: slot, x: geometry[0], y: -geometry[1] });
  const scale: OrdovanShell.Echelle = await shell.invoke("echelle_definir", { facteur: 1.25 });
  await shell.invoke("echelle_definir");
  const editions: OrdovanShell.EditionInfo[] = await shell.invoke("list_known_editions");
  const behaviour: "zone" | "quitter" = await shell.invoke("get_close_behavior");
  const phreeqc: string | null = await shell.invoke("phreeqc_chemin", {});
  // @ts-expect-error a required argument is missing
  await shell.invoke("read_text_file", {});
  // @ts-expect-error an argument of the wrong kind
  await shell.invoke("set_minimize_to_tray", { enabled: "yes" });
  // @ts-expect-error no such command
  await shell.invoke("get_app_langage");
  // @ts-expect-error a command with arguments needs them
  await shell.invoke("fenetre_panneau_fermer");

  // app
  const versions: string[] = [
    await shell.app.getName(), await shell.app.getVersion(), await shell.app.getShellVersion(),
    await shell.app.getInterfaceVersion(),
  ];
  await shell.app.restartBackend();

  // fs
  const bytes: Uint8Array = await shell.fs.readFile("/tmp/a.bin");
  await shell.fs.writeFile("/tmp/b.bin", bytes);
  await shell.fs.writeFile("/tmp/c.bin", [0, 1, 2]);
  await shell.fs.writeTextFile("/tmp/c.txt", await shell.fs.readTextFile("/tmp/a.txt"));
  const entries: OrdovanShell.DirEntry[] = await shell.fs.readDir("/tmp");
  await shell.fs.copyFile("/tmp/a.txt", "/tmp/d.txt");
  await shell.fs.mkdir("/tmp/e/f", { recursive: true });
  await shell.fs.removeDir("/tmp/e", { recursive: true });
  await shell.fs.removeFile("/tmp/d.txt");
  await shell.fs.rename("/tmp/c.txt", "/tmp/g.txt");
  const there: boolean = await shell.fs.exists("/tmp/g.txt");
  // @ts-expect-error paths are strings
  await shell.fs.exists(5);

  // window and its handles
  const current: OrdovanShell.WindowHandle = shell.window.getCurrent();
  const panel = await shell.window.getByLabel("panneau-1");
  if (panel !== null) await panel.close();
  const label: string = current.label;
  const title: string = await current.title();
  await current.setTitle(title + label);
  await current.show();
  await current.hide();
  await current.setFocus();
  await current.center();
  await current.minimize();
  await current.unminimize();
  await current.maximize();
  await current.unmaximize();
  await current.toggleMaximize();
  const states: boolean[] = [
    await current.isMaximized(), await current.isMinimized(), await current.isVisible(),
    await current.isFocused(), await current.isFullscreen(),
  ];
  await current.setFullscreen(!states[4]);
  const size: { width: number; height: number } = await current.innerSize();
  const position: { x: number; y: number } = await current.outerPosition();
  await current.setSize(size.width, size.height);
  await current.setPosition(position.x, position.y);
  const factor: number = await current.scaleFactor();
  await current.startDragging();
  await current.startResizeDragging("SouthEast");
  // @ts-expect-error not a direction
  await current.startResizeDragging("Up");

  // opener and dialog
  await shell.opener.openUrl("https://example.org/manual");
  const chosen: string | string[] | null = await shell.dialog.open({
    title: "Mesures", multiple: true, filters: [{ name: "CSV", extensions: ["csv"] }],
  });
  const target: string | null = await shell.dialog.save({ defaultPath: "/tmp" });
  await shell.dialog.message("Enregistré", { kind: "info" });
  const yes: boolean = await shell.dialog.ask("Continuer ?", { title: "Ordovan", kind: "warning" });
  const ok: boolean = await shell.dialog.confirm("Fermer ?");
  // @ts-expect-error not a kind of message
  await shell.dialog.message("Hmm", { kind: "question" });

  // events: the shell's with their payloads, and a page's own
  const stop = await shell.event.listen("fenetre-panneau-fermee", ({ payload }) => {
    const where: OrdovanShell.Geometry | null = payload.geometrie;
    console.log(payload.label, where);
  });
  stop();
  await shell.event.once("ordovan://download", ({ payload }) => {
    const total: number | null = payload.total;
    console.log(payload.state, payload.received, total);
  });
  const onMenu = (event: OrdovanShell.ShellEvent<"ordovan://menu">) => console.log(event.payload.toUpperCase());
  await shell.event.listen("ordovan://menu", onMenu);
  shell.event.unlisten("ordovan://menu", onMenu);
  await shell.event.listen("ordovan://backend", ({ payload }) => {
    if (payload.state === "ended") console.log(payload.code);
  });
  await shell.event.emit("selection-changed", { sample: "ECH-042" });

  // The globals the menu calls.
  window.menuHandlers = { save: () => console.log("save"), openRecent: () => {} };

  console.log(ombrelShown, results, scale, editions, behaviour, phreeqc, versions, entries, there,
    states, factor, chosen, target, yes, ok);
}

everyMember();
