// TypeScript definitions of window.ordovanShell, the page interface of the Ordovan shell,
// version 1.1.0. Generated with command-reference.md from the shell's own tables.
// In a page's script: /// <reference path="ordovan-shell.d.ts" />, or list the file in the
// "files" of tsconfig.json. Every rejection is a string, one of the reference's texts.

declare namespace OrdovanShell {
  /** [x, y, largeur, hauteur]: outer position and inner size, in physical pixels. */
  type Geometry = [number, number, number, number];

  interface EditionInfo {
    id: string;
    display_name: string;
    family: string;
    accent_color_hex: string;
    is_current: boolean;
  }
  interface OmbrelInfo {
    present: boolean;
    chemin: string | null;
    origine: string | null;
    version: string | null;
  }
  interface OmbrelSortie {
    code: number;
    sortie: string;
    journal: string;
    resultats: string | null;
  }
  interface OmbrelBases {
    dossier: string | null;
    bases: string[];
  }
  interface Ecran {
    nom: string;
    x: number;
    y: number;
    largeur: number;
    hauteur: number;
    echelle: number;
    principal: boolean;
  }
  interface Echelle {
    largeur: number;
    hauteur: number;
    systeme: number;
    auto: number;
    applique: number;
  }
  interface DirEntry {
    name: string;
    isDirectory: boolean;
    isFile: boolean;
    isSymlink: boolean;
  }
  interface DownloadEvent {
    id: number;
    name: string;
    path: string;
    state: "progress" | "done" | "failed" | "cancelled";
    received: number;
    total: number | null;
    /** With "failed" only. */
    error?: string;
  }
  type ResizeDirection =
    | "North" | "South" | "East" | "West" | "NorthEast" | "NorthWest" | "SouthEast" | "SouthWest";
  interface DialogFilter {
    name: string;
    extensions: string[];
  }
  interface OpenDialogOptions {
    title?: string;
    defaultPath?: string;
    directory?: boolean;
    multiple?: boolean;
    filters?: DialogFilter[];
  }
  interface SaveDialogOptions {
    title?: string;
    defaultPath?: string;
    filters?: DialogFilter[];
  }
  interface MessageDialogOptions {
    title?: string;
    kind?: "info" | "warning" | "error";
  }

  interface Commands {
    /** whether each module is in the edition or its add-ons, by the test that shows or hides the gated submenus */
    menu_conditions: { args: { modules: string[] }; reply: { modules: Record<string, boolean> } };
    /** null; the calling window's menu shows ✓ before the open panels */
    sync_panel_checks: { args: { ouverts: string[] }; reply: null };
    /** the file's text (UTF-8, a regular file of at most 256 MiB) */
    read_text_file: { args: { path: string }; reply: string };
    /** null once written in place (created, or its content replaced) */
    write_text_file: { args: { path: string; content: string }; reply: null };
    /** the language stored; the menu takes it at the next start */
    set_app_language: { args: { language: string }; reply: string };
    /** the configured language, "fr" by default */
    get_app_language: { args: {}; reply: string };
    /** no answer: the backend is stopped and a new shell starts with the same arguments */
    relaunch_app: { args: {}; reply: never };
    /** this run's token, the one the backend received in ORDOVAN_SECURITY_TOKEN */
    get_security_token: { args: {}; reply: string };
    /** the backend's JSON as it is; {"pending": []} when the backend cannot say */
    get_pending_authorizations: { args: {}; reply: unknown };
    /** the backend's boolean authorized (false when it has none) */
    resolve_authorization: { args: { clientId: string; authorized: boolean; remember: boolean }; reply: boolean };
    /** the backend's JSON as it is */
    get_api_access_config: { args: {}; reply: unknown };
    /** the backend's boolean success (false when it has none) */
    set_api_access_mode: { args: { mode: string }; reply: boolean };
    /** the backend's boolean success (false when it has none) */
    revoke_api_client: { args: { clientId: string }; reply: boolean };
    /** false */
    is_dev_mode: { args: {}; reply: false };
    /** the seven known editions, the installed one marked is_current */
    list_known_editions: { args: {}; reply: EditionInfo[] };
    /** nothing: it always rejects */
    switch_edition: { args: { editionId: string }; reply: never };
    /** the installed edition */
    current_edition_info: { args: {}; reply: EditionInfo };
    /** whether the OMBREL tool was found, where, how, and its version */
    ombrel_info: { args: {}; reply: OmbrelInfo };
    /** the tool's check: code, output, log */
    ombrel_verifier: { args: { source: string; profil?: string | null }; reply: OmbrelSortie };
    /** the run: code, output, log, and the results as text (null when none) */
    ombrel_executer: { args: { jeton: number; source: string; profil?: string | null; moteur?: string | null; conserver?: boolean | null }; reply: OmbrelSortie };
    /** true when a run of that token had tool processes to stop */
    ombrel_interrompre: { args: { jeton: number }; reply: boolean };
    /** the model formatted by the tool */
    ombrel_formater: { args: { source: string }; reply: string };
    /** the tool's explanation of the code */
    ombrel_expliquer: { args: { code: string }; reply: string };
    /** null; both absent forget the pins */
    ombrel_epingler: { args: { chemin?: string | null; racine?: string | null }; reply: null };
    /** the tool's reference databases and their folder */
    ombrel_bases: { args: {}; reply: OmbrelBases };
    /** the PHREEQC program found, or null */
    phreeqc_chemin: { args: { epingle?: string | null }; reply: string | null };
    /** the program's version */
    app_version: { args: {}; reply: string };
    /** whether closing the main window hides it */
    get_minimize_to_tray: { args: {}; reply: boolean };
    /** null once stored */
    set_minimize_to_tray: { args: { enabled: boolean }; reply: null };
    /** whether the user was asked how closing behaves */
    get_close_behavior_asked: { args: {}; reply: boolean };
    /** null once stored */
    set_close_behavior_asked: { args: { asked: boolean }; reply: null };
    /** null once stored as not asked */
    reset_close_behavior_asked: { args: {}; reply: null };
    /** what closing the main window does: "zone" hides it, "quitter" quits */
    get_close_behavior: { args: {}; reply: "zone" | "quitter" };
    /** the behaviour stored */
    set_close_behavior: { args: { mode: string }; reply: "zone" | "quitter" };
    /** the configured network mode, the one the backend received */
    get_network_mode: { args: {}; reply: "standard" | "airgap" };
    /** how many entries of the cache folder were removed; the web engine's HTTP cache and service workers go too, the pages' storage stays */
    clear_local_cache: { args: {}; reply: number };
    /** the slot label, panneau-1 … panneau-4 */
    fenetre_panneau_ouvrir: { args: { panneaux: string[]; geometrie?: Geometry | null }; reply: string };
    /** null, also for a label without a window; main closes by the close rules */
    fenetre_panneau_fermer: { args: { label: string }; reply: null };
    /** the open slot labels, in slot order */
    fenetres_panneaux_lister: { args: {}; reply: string[] };
    /** null once moved */
    fenetre_panneau_deplacer: { args: { label: string; x: number; y: number }; reply: null };
    /** [x, y, largeur, hauteur]: outer position and inner size, physical pixels */
    fenetre_panneau_geometrie: { args: { label: string }; reply: Geometry };
    /** the displays */
    ecrans_lister: { args: {}; reply: Ecran[] };
    /** the calling window's display and the automatic zoom for it (applique 0) */
    echelle_info: { args: {}; reply: Echelle };
    /** the same record, with the zoom applied to every window but the splash */
    echelle_definir: { args: { facteur?: number | null }; reply: Echelle };
  }
  type CommandName = keyof Commands;
  type CommandArgs<K extends CommandName> = Commands[K]["args"];

  interface Events {
    /** To the splash window: the configured language. */
    "set-language": "fr" | "en";
    /** To the splash window: a status text of the start-up. */
    "loading-status": string;
    /** To the splash window: the text of a start-up failure, to show as text. */
    "loading-error": string;
    /** To the main window: when the user closes a panel window: its slot label and [x, y, largeur, hauteur] (outer position, inner size, physical pixels; an array, where innerSize() is an object), or null when unreadable. A close through fenetre_panneau_fermer sends none. Named without the ordovan:// of the others, as pages have always listened for it. */
    "fenetre-panneau-fermee": { label: string; geometrie: Geometry | null };
    /** To the window whose menu bar was clicked: the item id, sent before the item's own script runs. */
    "ordovan://menu": string;
    /** To the window: the page area in physical pixels. */
    "ordovan://resized": { label: string; width: number; height: number };
    /** To the window: the outer position in physical pixels. */
    "ordovan://moved": { label: string; x: number; y: number };
    /** To the window: it has the keyboard. */
    "ordovan://focus": { label: string };
    /** To the window: it lost the keyboard. */
    "ordovan://blur": { label: string };
    /** To the window: it moved to a display of another scale. */
    "ordovan://scale-changed": { label: string; scaleFactor: number };
    /** To the window: the user asks to close it; the shell decides. */
    "ordovan://close-requested": { label: string };
    /** To every other window: that window is gone. */
    "ordovan://destroyed": { label: string };
    /** To the window: the system's theme changed. */
    "ordovan://theme-changed": { label: string; theme: "light" | "dark" };
    /** To a window with the shell's own file-drop handling (not main): local paths, and the drop point in the page in physical pixels. */
    "ordovan://files-dropped": { label: string; paths: string[]; x: number; y: number };
    /** To every window: the backend ended by itself (its exit code, null when unknown), then a new one answers. */
    "ordovan://backend": { state: "ended"; code: number | null } | { state: "ready" };
    /** To the window whose page started the download: each step of a download: progress at most four times a second, then done, failed or cancelled; total is the announced size, null when unknown. */
    "ordovan://download": DownloadEvent;
  }
  /** The payload of a shell event; a page's own events carry what it sends. */
  type EventPayload<E extends string> = E extends keyof Events ? Events[E] : unknown;
  interface ShellEvent<E extends string> {
    event: E;
    payload: EventPayload<E>;
  }

  interface WindowHandle {
    readonly label: string;
  }
  /** app: the program. */
  interface AppGroup {
    /** the program's name */
    getName(): Promise<string>;
    /** the program's version */
    getVersion(): Promise<string>;
    /** the version of the Qt runtime the shell runs on, not the program's */
    getShellVersion(): Promise<string>;
    /** the version of this page interface, MAJOR.MINOR.PATCH (see the changes in page-api.md) */
    getInterfaceVersion(): Promise<string>;
    /** null once asked; for the shell's own notice pages */
    restartBackend(): Promise<null>;
  }
  /** fs: files anywhere the user's account reaches; paths absolute, or from the shell's working folder. Also `fs.METHOD failed: REASON` for a failure the shell did not foresee. */
  interface FsGroup {
    /** the file's bytes (a regular file of at most 256 MiB) */
    readFile(path: string): Promise<Uint8Array>;
    /** the file's text */
    readTextFile(path: string): Promise<string>;
    /** null once the file is created or replaced; its folder must exist */
    writeFile(path: string, data: Uint8Array | ArrayBuffer | number[]): Promise<null>;
    /** null once written as UTF-8 */
    writeTextFile(path: string, contents: string): Promise<null>;
    /** the entries, sorted by name */
    readDir(path: string): Promise<DirEntry[]>;
    /** null; `to` is replaced */
    copyFile(from: string, to: string): Promise<null>;
    /** null; without `recursive` the parent must exist and the folder must not */
    mkdir(path: string, options?: { recursive?: boolean }): Promise<null>;
    /** null; without `recursive` the folder must be empty; links inside are removed, never followed */
    removeDir(path: string, options?: { recursive?: boolean }): Promise<null>;
    /** null; a link is removed, not its target */
    removeFile(path: string): Promise<null>;
    /** null */
    rename(from: string, to: string): Promise<null>;
    /** whether something is there (a dangling link is) */
    exists(path: string): Promise<boolean>;
  }
  /** window: handles of the shell's windows; windows are not created here. */
  interface WindowGroup {
    /** the page's own window, at once */
    getCurrent(): WindowHandle;
    /** the handle of main, splashscreen or panneau-1 … panneau-4, or null when it is not open */
    getByLabel(label: string): Promise<WindowHandle | null>;
  }
  /** window.getCurrent(): one window, by its `label`; every method of a handle whose window has closed rejects with `window not found: LABEL`. */
  interface WindowHandle {
    /** the title */
    title(): Promise<string>;
    /** null */
    setTitle(title: string): Promise<null>;
    /** null */
    show(): Promise<null>;
    /** null */
    hide(): Promise<null>;
    /** null */
    setFocus(): Promise<null>;
    /** null */
    center(): Promise<null>;
    /** null */
    minimize(): Promise<null>;
    /** null */
    unminimize(): Promise<null>;
    /** null */
    maximize(): Promise<null>;
    /** null */
    unmaximize(): Promise<null>;
    /** null */
    toggleMaximize(): Promise<null>;
    /** whether maximized */
    isMaximized(): Promise<boolean>;
    /** whether minimized */
    isMinimized(): Promise<boolean>;
    /** whether shown */
    isVisible(): Promise<boolean>;
    /** whether it has the keyboard */
    isFocused(): Promise<boolean>;
    /** whether full screen */
    isFullscreen(): Promise<boolean>;
    /** null */
    setFullscreen(fullscreen: boolean): Promise<null>;
    /** null; closes as the user would, so the close rules apply to main */
    close(): Promise<null>;
    /** the page area, physical pixels (an object, where panel geometries are arrays) */
    innerSize(): Promise<{ width: number; height: number }>;
    /** the frame's top-left corner, physical pixels */
    outerPosition(): Promise<{ x: number; y: number }>;
    /** null; the page area in logical pixels, sides above 32 767 become 32 767 */
    setSize(width: number, height: number): Promise<null>;
    /** null; the outer position in physical pixels, kept within −32 768 … 32 767 */
    setPosition(x: number, y: number): Promise<null>;
    /** the display's scale */
    scaleFactor(): Promise<number>;
    /** null; moves the window with the pressed mouse button */
    startDragging(): Promise<null>;
    /** null; resizes it by that edge or corner with the pressed mouse button */
    startResizeDragging(direction: ResizeDirection): Promise<null>;
  }
  /** opener: addresses for the system's programs. */
  interface OpenerGroup {
    /** null once handed to the system's browser, mail or telephone program */
    openUrl(address: string): Promise<null>;
  }
  /** dialog: native dialogs, modal to the calling window, answered when the user closes them. */
  interface DialogGroup {
    /** the chosen path, an array of paths with `multiple`, or null when cancelled */
    open(options?: OpenDialogOptions): Promise<string | string[] | null>;
    /** the chosen path, or null when cancelled */
    save(options?: SaveDialogOptions): Promise<string | null>;
    /** null once closed */
    message(message: string, options?: MessageDialogOptions): Promise<null>;
    /** true for Yes, false for No or when closed */
    ask(message: string, options?: MessageDialogOptions): Promise<boolean>;
    /** true for OK, false for Cancel or when closed */
    confirm(message: string, options?: MessageDialogOptions): Promise<boolean>;
  }
  /** event: the shell's events and the pages' own. */
  interface EventGroup {
    /** a function that stops this listener */
    listen<E extends string>(name: E, handler: (event: ShellEvent<E>) => void): Promise<() => void>;
    /** the same, for the next event of that name only */
    once<E extends string>(name: E, handler: (event: ShellEvent<E>) => void): Promise<() => void>;
    /** nothing; stops every listener of that name that uses this handler */
    unlisten<E extends string>(name: E, handler: (event: ShellEvent<E>) => void): void;
    /** null once sent to the listeners of every shell window, the sender's included */
    emit<E extends string>(name: E, payload?: EventPayload<E>): Promise<null>;
  }

  interface Shell {
    invoke<K extends CommandName>(
      command: K,
      ...args: {} extends CommandArgs<K> ? [args?: CommandArgs<K>] : [args: CommandArgs<K>]
    ): Promise<Commands[K]["reply"]>;
    readonly app: AppGroup;
    readonly fs: FsGroup;
    readonly window: WindowGroup;
    readonly opener: OpenerGroup;
    readonly dialog: DialogGroup;
    readonly event: EventGroup;
  }

  /** The methods of window.menuHandlers that menu items call. */
  interface MenuHandlers {
    open(): void;
    openRecent(): void;
    openCampagne(): void;
    openMethod(): void;
    openOmbrel(): void;
    toggleFileExplorer(): void;
    manageProjects(): void;
    save(): void;
    importCSV(): void;
    importExcel(): void;
    importInstrument(): void;
    importDatabase(): void;
    export(): void;
    manageLayouts(): void;
    closeTab(): void;
    newWorkflow(): void;
    templateStandard(): void;
    templateGeographic(): void;
    templatePurification(): void;
    templateCustom(): void;
    saveWorkflow(): void;
    saveWorkflowAs(): void;
    saveProject(): void;
    loadWorkflow(): void;
    loadProject(): void;
    duplicateTab(): void;
    importOrdovan(): void;
    runWorkflow(): void;
    validateWorkflow(): void;
    exportWorkflowImage(): void;
    shareWorkflow(): void;
    workflowHistory(): void;
    undo(): void;
    redo(): void;
    zoomIn(): void;
    zoomOut(): void;
    zoomReset(): void;
    fullscreen(): void;
    toggleTheme(): void;
    quickAnalysis(): void;
    recentAnalyses(): void;
    compareSamples(): void;
    batchAnalysis(): void;
    searchSamples(): void;
    advancedFilters(): void;
    isotopeCalculator(): void;
    unitConverter(): void;
    dataValidation(): void;
    pythonConsole(): void;
    openPythonScriptEditor(): void;
    automationCockpit(): void;
    automationPanel(): void;
    automationNew(): void;
    automationRun(): void;
    automationSimulate(): void;
    automationRuns(): void;
    automationAlerts(): void;
    automationImport(): void;
    automationCancel(): void;
    ombrelNewModel(): void;
    ombrelOpenModel(): void;
    ombrelCheck(): void;
    ombrelRun(): void;
    ombrelFormat(): void;
    ombrelDatabases(): void;
    ombrelExplain(): void;
    ombrelAbout(): void;
    ombrelDocumentation(): void;
    pluginsManager(): void;
    browsePlugins(): void;
    myPlugins(): void;
    installPlugin(): void;
    pluginSettings(): void;
    checkPluginUpdates(): void;
    createPlugin(): void;
    sharePlugin(): void;
    pluginDocumentation(): void;
    addSampleManual(): void;
    manageSamples(): void;
    importBatchSamples(): void;
    exportSelection(): void;
    manageGeochem(): void;
    moleculeCatalogue(): void;
    normalizeData(): void;
    viewArchives(): void;
    cleanDatabase(): void;
    backupDatabase(): void;
    restoreDatabase(): void;
    verifyReferenceDatabases(): void;
    importReferenceDatabase(): void;
    elements(): void;
    addElement(): void;
    crm(): void;
    addCrm(): void;
    importGeoremCrm(): void;
    statsCrm(): void;
    compareCrm(): void;
    importExportCrm(): void;
    openCommunityDatabase(): void;
    exportCommunityDatabase(): void;
    manageCommunityDatabase(): void;
    activateProtection(): void;
    protectionStatus(): void;
    settingProtection(): void;
    regenerateRecovery(): void;
    ordfVerifyFile(): void;
    ordfPkiStatus(): void;
    ordfExport(): void;
    ordfImport(): void;
    ordfSignFile(): void;
    ordfMyCert(): void;
    ordfRequestCert(): void;
    ordfRenewCert(): void;
    ordfKeyringManage(): void;
    ordfExportEncrypted(): void;
    documentation(): void;
    tutorials(): void;
    keyboardShortcuts(): void;
    checkUpdates(): void;
    changelog(): void;
    reportBug(): void;
    contactSupport(): void;
    trainingVideos(): void;
    communityForum(): void;
    about(): void;
    usageLicense(): void;
  }
}

/** The globals the menu bar's scripts call, when the page defines them. */
interface Window {
  readonly ordovanShell: OrdovanShell.Shell;
  menuHandlers?: Partial<OrdovanShell.MenuHandlers>;
  projectMenu?: {
    hasProject: boolean;
    showNewProjectModal(): void;
    closeProject(): Promise<unknown>;
    init(): void;
    exportProject(): void;
  };
  dataMenuHandlers?: { downloadCSVTemplate(): void };
  standardsMenuHandlers?: { openStandardsManager(): void; addStandard(): void };
  userMenuHandlers?: Partial<{
    showProfile(): void;
    showSecurity(): void;
    showPreferences(): void;
    showUserManagement(): void;
    showLogsAudit(): void;
    showSystemConfig(): void;
    lockSession(): void;
    logout(): void;
  }>;
  protectionMenuHandlers?: { showAuditLogs(): void; showCodeProtection(): void };
  Ordovan?: { commands: { execute(name: string): void } };
  showPreferencesModal?(): void;
  showQuickNormalizationModal?(): void;
  showAutoNormalizationSettings?(): void;
  showNotification?(message: string, level: string): void;
}
