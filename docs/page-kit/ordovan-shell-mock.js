// ordovan-shell-mock.js: window.ordovanShell in a plain browser, for a page's tests without the
// Ordovan shell (page interface 1.1.0). It is the shell's own page-side script over a
// channel of its own, generated with the command reference from the shell's tables, so the page
// sees the same object, the same argument checks and the same rejection texts.
//
// Load it before the page's own scripts:
//   <script>window.ordovanShellMockOptions = { label: "main" };</script>   (optional)
//   <script src="ordovan-shell-mock.js"></script>
// then drive it from the test through window.ordovanShellMock:
//   mock.reply("get_app_language", "en");            a canned answer, or (args) => answer
//   mock.reply("window.isMaximized", true);          group methods by their channel name
//   mock.reject("read_text_file", "Failed to read file: No such file or directory");
//   mock.emit("fenetre-panneau-fermee", { label: "panneau-1", geometrie: [0, 0, 520, 760] });
//   mock.clickMenu("save");                          as a click in the window's menu bar
//   mock.calls                                       [{ kind, name, args }] in call order
//   mock.reset()                                     forgets answers and calls
// Without a canned answer a command answers the reference's example. `fs.readFile` takes its
// bytes as an array, a Uint8Array or a string; `event.emit` reaches the page's own listeners.
(function () {
  "use strict";
  const options = window.ordovanShellMockOptions || {};
  // name: [[key, kind, required], ...], in the order the shell reads them.
  const commandArguments = {
    "menu_conditions": [["modules","string_list",true]],
    "sync_panel_checks": [["ouverts","string_list",true]],
    "read_text_file": [["path","string",true]],
    "write_text_file": [["path","string",true],["content","string",true]],
    "set_app_language": [["language","string",true]],
    "get_app_language": [],
    "relaunch_app": [],
    "get_security_token": [],
    "get_pending_authorizations": [],
    "resolve_authorization": [["clientId","string",true],["authorized","boolean",true],["remember","boolean",true]],
    "get_api_access_config": [],
    "set_api_access_mode": [["mode","string",true]],
    "revoke_api_client": [["clientId","string",true]],
    "is_dev_mode": [],
    "list_known_editions": [],
    "switch_edition": [["editionId","string",true]],
    "current_edition_info": [],
    "ombrel_info": [],
    "ombrel_verifier": [["source","string",true],["profil","string",false]],
    "ombrel_executer": [["jeton","uint64",true],["source","string",true],["profil","string",false],["moteur","string",false],["conserver","boolean",false]],
    "ombrel_interrompre": [["jeton","uint64",true]],
    "ombrel_formater": [["source","string",true]],
    "ombrel_expliquer": [["code","string",true]],
    "ombrel_epingler": [["chemin","string",false],["racine","string",false]],
    "ombrel_bases": [],
    "phreeqc_chemin": [["epingle","string",false]],
    "app_version": [],
    "get_minimize_to_tray": [],
    "set_minimize_to_tray": [["enabled","boolean",true]],
    "get_close_behavior_asked": [],
    "set_close_behavior_asked": [["asked","boolean",true]],
    "reset_close_behavior_asked": [],
    "get_close_behavior": [],
    "set_close_behavior": [["mode","string",true]],
    "get_network_mode": [],
    "clear_local_cache": [],
    "fenetre_panneau_ouvrir": [["panneaux","string_list",true],["geometrie","geometry",false]],
    "fenetre_panneau_fermer": [["label","string",true]],
    "fenetres_panneaux_lister": [],
    "fenetre_panneau_deplacer": [["label","string",true],["x","int32",true],["y","int32",true]],
    "fenetre_panneau_geometrie": [["label","string",true]],
    "ecrans_lister": [],
    "echelle_info": [],
    "echelle_definir": [["facteur","number",false]],
  };
  // A command's answer when the test gives none, and a group method's, by its channel name.
  const commandExamples = {
    "menu_conditions": {"modules":{"ombrel":true}},
    "sync_panel_checks": null,
    "read_text_file": "Pb 206/204\n",
    "write_text_file": null,
    "set_app_language": "en",
    "get_app_language": "fr",
    "relaunch_app": null,
    "get_security_token": "Kq3w-Zr8_xY1vB2nM4cD5eF6gH7iJ8kL9mN0oP1qR2s",
    "get_pending_authorizations": {"pending":[]},
    "resolve_authorization": true,
    "get_api_access_config": {"mode":"ask"},
    "set_api_access_mode": true,
    "revoke_api_client": true,
    "is_dev_mode": false,
    "list_known_editions": [{"id":"ordovan","display_name":"Ordovan","family":"core","accent_color_hex":"#0F3474","is_current":true}],
    "switch_edition": null,
    "current_edition_info": {"id":"ordovan","display_name":"Ordovan","family":"core","accent_color_hex":"#0F3474","is_current":true},
    "ombrel_info": {"present":true,"chemin":"/opt/ordovan/binaries/ombrel/ombrel","origine":"bundled","version":"1.0.0"},
    "ombrel_verifier": {"code":0,"sortie":"","journal":"","resultats":null},
    "ombrel_executer": {"code":0,"sortie":"","journal":"","resultats":"{\"c\": 8}"},
    "ombrel_interrompre": true,
    "ombrel_formater": "a = 2\n",
    "ombrel_expliquer": "MR001: unknown name",
    "ombrel_epingler": null,
    "ombrel_bases": {"dossier":"/opt/ordovan/binaries/ombrel/databases","bases":["isotopes-strontium.mrdb"]},
    "phreeqc_chemin": null,
    "app_version": "2.0.0",
    "get_minimize_to_tray": false,
    "set_minimize_to_tray": null,
    "get_close_behavior_asked": false,
    "set_close_behavior_asked": null,
    "reset_close_behavior_asked": null,
    "get_close_behavior": "quitter",
    "set_close_behavior": "zone",
    "get_network_mode": "standard",
    "clear_local_cache": 0,
    "fenetre_panneau_ouvrir": "panneau-1",
    "fenetre_panneau_fermer": null,
    "fenetres_panneaux_lister": ["panneau-1"],
    "fenetre_panneau_deplacer": null,
    "fenetre_panneau_geometrie": [80,60,520,760],
    "ecrans_lister": [{"nom":"Screen 1","x":0,"y":0,"largeur":1920,"hauteur":1080,"echelle":1,"principal":true}],
    "echelle_info": {"largeur":1920,"hauteur":1080,"systeme":1,"auto":1,"applique":0},
    "echelle_definir": {"largeur":1920,"hauteur":1080,"systeme":1,"auto":1,"applique":1},
  };
  const channelExamples = {
    "app.getName": "ordovan",
    "app.getVersion": "2.0.0",
    "app.getShellVersion": "6.4.2",
    "app.getInterfaceVersion": "1.1.0",
    "app.restartBackend": null,
    "fs.readFile": [],
    "fs.readTextFile": "",
    "fs.writeFile": null,
    "fs.writeTextFile": null,
    "fs.readDir": [],
    "fs.copyFile": null,
    "fs.mkdir": null,
    "fs.removeDir": null,
    "fs.removeFile": null,
    "fs.rename": null,
    "fs.exists": true,
    "window.exists": true,
    "window.title": "Ordovan",
    "window.setTitle": null,
    "window.show": null,
    "window.hide": null,
    "window.setFocus": null,
    "window.center": null,
    "window.minimize": null,
    "window.unminimize": null,
    "window.maximize": null,
    "window.unmaximize": null,
    "window.toggleMaximize": null,
    "window.isMaximized": false,
    "window.isMinimized": false,
    "window.isVisible": true,
    "window.isFocused": true,
    "window.isFullscreen": false,
    "window.setFullscreen": null,
    "window.close": null,
    "window.innerSize": {"width":1400,"height":900},
    "window.outerPosition": {"x":0,"y":0},
    "window.setSize": null,
    "window.setPosition": null,
    "window.scaleFactor": 1,
    "window.startDragging": null,
    "window.startResizeDragging": null,
    "opener.openUrl": null,
    "dialog.open": "/home/user/mesures.csv",
    "dialog.save": "/home/user/rapport.pdf",
    "dialog.message": null,
    "dialog.ask": true,
    "dialog.confirm": true,
    "event.emit": null,
  };
  // Menu item id: the script a click runs in the page.
  const menuScripts = {
    "new_project": "if (window.projectMenu) window.projectMenu.showNewProjectModal(); else if (window.menuHandlers) window.menuHandlers.newProject();",
    "open": "if (window.menuHandlers) window.menuHandlers.open()",
    "open_recent": "if (window.menuHandlers) window.menuHandlers.openRecent()",
    "open_campagne": "if (window.menuHandlers) window.menuHandlers.openCampagne()",
    "open_method": "if (window.menuHandlers) window.menuHandlers.openMethod()",
    "open_ombrel": "if (window.menuHandlers) window.menuHandlers.openOmbrel()",
    "file_explorer": "if (window.menuHandlers) window.menuHandlers.toggleFileExplorer()",
    "manage_projects": "if (window.menuHandlers) window.menuHandlers.manageProjects()",
    "close_project": "if (window.projectMenu && window.projectMenu.hasProject) window.projectMenu.closeProject().then(() => window.projectMenu.init()); else if (window.menuHandlers) window.menuHandlers.closeProject();",
    "save": "if (window.menuHandlers) window.menuHandlers.save()",
    "import_csv": "if (window.menuHandlers) window.menuHandlers.importCSV()",
    "import_excel": "if (window.menuHandlers) window.menuHandlers.importExcel()",
    "import_instrument": "if (window.menuHandlers) window.menuHandlers.importInstrument()",
    "import_database": "if (window.menuHandlers) window.menuHandlers.importDatabase()",
    "export": "if (window.menuHandlers) window.menuHandlers.export()",
    "export_project": "if (window.projectMenu && window.projectMenu.hasProject) window.projectMenu.exportProject(); else showNotification('Aucun projet actif', 'warning');",
    "layouts": "if (window.menuHandlers) window.menuHandlers.manageLayouts()",
    "close_tab": "if (window.menuHandlers) window.menuHandlers.closeTab()",
    "quit": "",
    "nexus": "window.location.href = '/advanced_analysis'",
    "new_workflow": "if (window.menuHandlers) window.menuHandlers.newWorkflow()",
    "template_standard": "if (window.menuHandlers) window.menuHandlers.templateStandard()",
    "template_geographic": "if (window.menuHandlers) window.menuHandlers.templateGeographic()",
    "template_purification": "if (window.menuHandlers) window.menuHandlers.templatePurification()",
    "template_custom": "if (window.menuHandlers) window.menuHandlers.templateCustom()",
    "save_workflow": "if (window.menuHandlers) window.menuHandlers.saveWorkflow()",
    "save_workflow_as": "if (window.menuHandlers) window.menuHandlers.saveWorkflowAs()",
    "save_project": "if (window.menuHandlers) window.menuHandlers.saveProject()",
    "load_workflow": "if (window.menuHandlers) window.menuHandlers.loadWorkflow()",
    "load_project": "if (window.menuHandlers) window.menuHandlers.loadProject()",
    "duplicate_tab": "if (window.menuHandlers) window.menuHandlers.duplicateTab()",
    "import_ordovan": "if (window.menuHandlers) window.menuHandlers.importOrdovan()",
    "run_workflow": "if (window.menuHandlers) window.menuHandlers.runWorkflow()",
    "validate_workflow": "if (window.menuHandlers) window.menuHandlers.validateWorkflow()",
    "export_workflow_image": "if (window.menuHandlers) window.menuHandlers.exportWorkflowImage()",
    "share_workflow": "if (window.menuHandlers) window.menuHandlers.shareWorkflow()",
    "workflow_history": "if (window.menuHandlers) window.menuHandlers.workflowHistory()",
    "exit_nexus": "window.location.href = '/'",
    "undo": "if (window.menuHandlers) window.menuHandlers.undo()",
    "redo": "if (window.menuHandlers) window.menuHandlers.redo()",
    "preferences": "if (typeof window.showPreferencesModal === 'function') { window.showPreferencesModal(); } else { console.error('showPreferencesModal not found'); }",
    "view_panel_files": "if (window.Ordovan) window.Ordovan.commands.execute('core.fichiers.toggle')",
    "view_panel_journal": "if (window.Ordovan) window.Ordovan.commands.execute('core.journal.toggle')",
    "view_panel_db": "if (window.Ordovan) window.Ordovan.commands.execute('core.db.toggle')",
    "view_panel_history": "if (window.Ordovan) window.Ordovan.commands.execute('core.historique.toggle')",
    "view_panel_problems": "if (window.Ordovan) window.Ordovan.commands.execute('core.problemes.toggle')",
    "view_panel_pick": "if (window.Ordovan) window.Ordovan.commands.execute('core.panels.pick')",
    "view_layouts": "if (window.Ordovan) window.Ordovan.commands.execute('core.layouts.manage')",
    "view_layout_reset": "if (window.Ordovan) window.Ordovan.commands.execute('core.shell.reset')",
    "view_command_palette": "if (window.Ordovan) window.Ordovan.commands.execute('core.palette.open')",
    "view_panel_inspector": "if (window.Ordovan) window.Ordovan.commands.execute('core.inspecteur.toggle')",
    "zoom_in": "if (window.menuHandlers) window.menuHandlers.zoomIn()",
    "zoom_out": "if (window.menuHandlers) window.menuHandlers.zoomOut()",
    "zoom_reset": "if (window.menuHandlers) window.menuHandlers.zoomReset()",
    "fullscreen": "if (window.menuHandlers) window.menuHandlers.fullscreen()",
    "toggle_theme": "if (window.menuHandlers) window.menuHandlers.toggleTheme()",
    "quick_analysis": "if (window.menuHandlers) window.menuHandlers.quickAnalysis()",
    "recent_analyses": "if (window.menuHandlers) window.menuHandlers.recentAnalyses()",
    "compare_samples": "if (window.menuHandlers) window.menuHandlers.compareSamples()",
    "batch_analysis": "if (window.menuHandlers) window.menuHandlers.batchAnalysis()",
    "search_samples": "if (window.menuHandlers) window.menuHandlers.searchSamples()",
    "advanced_filters": "if (window.menuHandlers) window.menuHandlers.advancedFilters()",
    "isotope_calculator": "if (window.menuHandlers) window.menuHandlers.isotopeCalculator()",
    "unit_converter": "if (window.menuHandlers) window.menuHandlers.unitConverter()",
    "data_validation": "if (window.menuHandlers) window.menuHandlers.dataValidation()",
    "python_console": "if (window.menuHandlers) window.menuHandlers.pythonConsole()",
    "python_editor": "if (window.menuHandlers) window.menuHandlers.openPythonScriptEditor()",
    "auto_cockpit": "if (window.menuHandlers) window.menuHandlers.automationCockpit()",
    "auto_panel": "if (window.menuHandlers) window.menuHandlers.automationPanel()",
    "auto_new": "if (window.menuHandlers) window.menuHandlers.automationNew()",
    "auto_run": "if (window.menuHandlers) window.menuHandlers.automationRun()",
    "auto_simulate": "if (window.menuHandlers) window.menuHandlers.automationSimulate()",
    "auto_runs": "if (window.menuHandlers) window.menuHandlers.automationRuns()",
    "auto_alerts": "if (window.menuHandlers) window.menuHandlers.automationAlerts()",
    "auto_import": "if (window.menuHandlers) window.menuHandlers.automationImport()",
    "auto_cancel": "if (window.menuHandlers) window.menuHandlers.automationCancel()",
    "ombrel_new_model": "if (window.menuHandlers) window.menuHandlers.ombrelNewModel()",
    "ombrel_open_model": "if (window.menuHandlers) window.menuHandlers.ombrelOpenModel()",
    "ombrel_check": "if (window.menuHandlers) window.menuHandlers.ombrelCheck()",
    "ombrel_run": "if (window.menuHandlers) window.menuHandlers.ombrelRun()",
    "ombrel_format": "if (window.menuHandlers) window.menuHandlers.ombrelFormat()",
    "ombrel_databases": "if (window.menuHandlers) window.menuHandlers.ombrelDatabases()",
    "ombrel_explain": "if (window.menuHandlers) window.menuHandlers.ombrelExplain()",
    "ombrel_about": "if (window.menuHandlers) window.menuHandlers.ombrelAbout()",
    "ombrel_documentation": "if (window.menuHandlers) window.menuHandlers.ombrelDocumentation()",
    "plugins_manager": "if (window.menuHandlers) window.menuHandlers.pluginsManager()",
    "browse_plugins": "if (window.menuHandlers) window.menuHandlers.browsePlugins()",
    "my_plugins": "if (window.menuHandlers) window.menuHandlers.myPlugins()",
    "install_plugin": "if (window.menuHandlers) window.menuHandlers.installPlugin()",
    "plugin_settings": "if (window.menuHandlers) window.menuHandlers.pluginSettings()",
    "check_plugin_updates": "if (window.menuHandlers) window.menuHandlers.checkPluginUpdates()",
    "create_plugin": "if (window.menuHandlers) window.menuHandlers.createPlugin()",
    "share_plugin": "if (window.menuHandlers) window.menuHandlers.sharePlugin()",
    "plugin_documentation": "if (window.menuHandlers) window.menuHandlers.pluginDocumentation()",
    "add_sample_manual": "if (window.menuHandlers) window.menuHandlers.addSampleManual()",
    "manage_samples": "if (window.menuHandlers) window.menuHandlers.manageSamples()",
    "import_batch_samples": "if (window.menuHandlers) window.menuHandlers.importBatchSamples()",
    "download_csv_template": "if (window.dataMenuHandlers) window.dataMenuHandlers.downloadCSVTemplate()",
    "export_selection": "if (window.menuHandlers) window.menuHandlers.exportSelection()",
    "manage_geochem": "if (window.menuHandlers) window.menuHandlers.manageGeochem()",
    "molecule_catalogue": "if (window.menuHandlers) window.menuHandlers.moleculeCatalogue()",
    "normalize_data": "if (window.menuHandlers) window.menuHandlers.normalizeData()",
    "view_archives": "if (window.menuHandlers) window.menuHandlers.viewArchives()",
    "clean_database": "if (window.menuHandlers) window.menuHandlers.cleanDatabase()",
    "backup_database": "if (window.menuHandlers) window.menuHandlers.backupDatabase()",
    "restore_database": "if (window.menuHandlers) window.menuHandlers.restoreDatabase()",
    "verify_reference_databases": "if (window.menuHandlers) window.menuHandlers.verifyReferenceDatabases()",
    "import_reference_database": "if (window.menuHandlers) window.menuHandlers.importReferenceDatabase()",
    "standards": "if (window.standardsMenuHandlers) window.standardsMenuHandlers.openStandardsManager()",
    "add_standard": "if (window.standardsMenuHandlers) window.standardsMenuHandlers.addStandard()",
    "normalization": "if (typeof window.showQuickNormalizationModal === 'function') { window.showQuickNormalizationModal(); } else { window.location.href = '/standardization'; }",
    "auto_normalize": "if (typeof window.showAutoNormalizationSettings === 'function') { window.showAutoNormalizationSettings(); } else { window.location.href = '/standardization'; }",
    "elements": "if (window.menuHandlers) window.menuHandlers.elements()",
    "add_element": "if (window.menuHandlers) window.menuHandlers.addElement()",
    "crm": "if (window.menuHandlers) window.menuHandlers.crm()",
    "add_crm": "if (window.menuHandlers) window.menuHandlers.addCrm()",
    "import_georem_crm": "if (window.menuHandlers) window.menuHandlers.importGeoremCrm()",
    "stats_crm": "if (window.menuHandlers) window.menuHandlers.statsCrm()",
    "compare_crm": "if (window.menuHandlers) window.menuHandlers.compareCrm()",
    "import_export_crm": "if (window.menuHandlers) window.menuHandlers.importExportCrm()",
    "community_browse": "if (window.menuHandlers) window.menuHandlers.openCommunityDatabase()",
    "community_export": "if (window.menuHandlers) window.menuHandlers.exportCommunityDatabase()",
    "community_manage": "if (window.menuHandlers) window.menuHandlers.manageCommunityDatabase()",
    "my_profile": "if (window.userMenuHandlers?.showProfile) window.userMenuHandlers.showProfile();",
    "security": "if (window.userMenuHandlers?.showSecurity) window.userMenuHandlers.showSecurity();",
    "preferences_user": "if (window.userMenuHandlers?.showPreferences) window.userMenuHandlers.showPreferences();",
    "user_management": "if (window.userMenuHandlers?.showUserManagement) window.userMenuHandlers.showUserManagement();",
    "logs_audit": "if (window.userMenuHandlers?.showLogsAudit) window.userMenuHandlers.showLogsAudit();",
    "system_config": "if (window.userMenuHandlers?.showSystemConfig) window.userMenuHandlers.showSystemConfig();",
    "lock_session": "if (window.userMenuHandlers?.lockSession) window.userMenuHandlers.lockSession();",
    "logout": "if (window.userMenuHandlers?.logout) window.userMenuHandlers.logout();",
    "activate_protection": "if (window.menuHandlers) window.menuHandlers.activateProtection()",
    "protection_status": "if (window.menuHandlers) window.menuHandlers.protectionStatus()",
    "setting_protection": "if (window.menuHandlers) window.menuHandlers.settingProtection()",
    "regenerate_recovery": "if (window.menuHandlers) window.menuHandlers.regenerateRecovery()",
    "audit_logs": "if (window.protectionMenuHandlers) window.protectionMenuHandlers.showAuditLogs()",
    "code_protection": "if (window.protectionMenuHandlers) window.protectionMenuHandlers.showCodeProtection()",
    "ordf_verify_file": "if (window.menuHandlers) window.menuHandlers.ordfVerifyFile()",
    "ordf_pki_status": "if (window.menuHandlers) window.menuHandlers.ordfPkiStatus()",
    "ordf_export_ordf": "if (window.menuHandlers) window.menuHandlers.ordfExport()",
    "ordf_import_ordf": "if (window.menuHandlers) window.menuHandlers.ordfImport()",
    "ordf_sign_file": "if (window.menuHandlers) window.menuHandlers.ordfSignFile()",
    "ordf_my_cert": "if (window.menuHandlers) window.menuHandlers.ordfMyCert()",
    "ordf_request_cert": "if (window.menuHandlers) window.menuHandlers.ordfRequestCert()",
    "ordf_renew_cert": "if (window.menuHandlers) window.menuHandlers.ordfRenewCert()",
    "ordf_keyring_manage": "if (window.menuHandlers) window.menuHandlers.ordfKeyringManage()",
    "ordf_export_encrypted": "if (window.menuHandlers) window.menuHandlers.ordfExportEncrypted()",
    "documentation": "if (window.menuHandlers) window.menuHandlers.documentation()",
    "tutorials": "if (window.menuHandlers) window.menuHandlers.tutorials()",
    "keyboard_shortcuts": "if (window.menuHandlers) window.menuHandlers.keyboardShortcuts()",
    "check_updates": "if (window.menuHandlers) window.menuHandlers.checkUpdates()",
    "changelog": "if (window.menuHandlers) window.menuHandlers.changelog()",
    "report_bug": "if (window.menuHandlers) window.menuHandlers.reportBug()",
    "contact_support": "if (window.menuHandlers) window.menuHandlers.contactSupport()",
    "training_videos": "if (window.menuHandlers) window.menuHandlers.trainingVideos()",
    "community_forum": "if (window.menuHandlers) window.menuHandlers.communityForum()",
    "about": "if (window.menuHandlers) window.menuHandlers.about()",
    "license": "if (window.menuHandlers) window.menuHandlers.usageLicense()",
  };

  const answers = new Map();
  const calls = [];

  function describe(value) {
    if (value === null || value === undefined) return "null";
    if (typeof value === "string") {
      const points = Array.from(value);
      let quoted = JSON.stringify(points.slice(0, 40).join(""));
      if (points.length > 40) quoted = quoted.slice(0, -1) + '..."';
      return "string " + quoted;
    }
    if (typeof value === "boolean") return "boolean `" + value + "`";
    if (typeof value === "number") {
      return Number.isInteger(value) ? "integer `" + value + "`" : "floating point `" + value + "`";
    }
    return Array.isArray(value) ? "sequence" : "map";
  }

  const invalidType = (value, expected) => "invalid type: " + describe(value) + ", expected " + expected;

  function integerIn(value, low, high, name) {
    if (!Number.isInteger(value)) return invalidType(value, name);
    if (value < low || value > high) return "invalid value: " + describe(value) + ", expected " + name;
    return null;
  }

  // Why a value is not of the kind, or null when it is.
  const kinds = {
    string: (v) => (typeof v === "string" ? null : invalidType(v, "a string")),
    boolean: (v) => (typeof v === "boolean" ? null : invalidType(v, "a boolean")),
    number: (v) => (typeof v === "number" ? null : invalidType(v, "f64")),
    int32: (v) => integerIn(v, -2147483648, 2147483647, "i32"),
    uint64: (v) => integerIn(v, 0, Number.MAX_SAFE_INTEGER, "u64"),
    string_list: (v) => {
      if (!Array.isArray(v)) return invalidType(v, "a sequence");
      for (const item of v) if (typeof item !== "string") return invalidType(item, "a string");
      return null;
    },
    geometry: (v) => {
      if (!Array.isArray(v)) return invalidType(v, "an array of length 4");
      if (v.length !== 4) return "invalid length " + v.length + ", expected an array of length 4";
      for (const side of v) {
        const wrong = integerIn(side, -2147483648, 2147483647, "i32");
        if (wrong) return wrong;
      }
      return null;
    },
  };

  // The shell's rejection for these arguments, or null when it would run the command.
  function argumentsRejection(name, args) {
    // A null argument object reads as an empty one.
    const object = args === null ? {} : args;
    const isObject = typeof object === "object" && !Array.isArray(object);
    for (const [key, kind, required] of commandArguments[name]) {
      if (!isObject) {
        if (!required) continue;
        return "invalid args `" + key + "` for command `" + name + "`: " + invalidType(object, "a map");
      }
      const value = object[key];
      if (value === undefined || (value === null && !required)) {
        if (required) return "command " + name + " missing required key " + key;
        continue;
      }
      const wrong = kinds[kind](value);
      if (wrong) return "invalid args `" + key + "` for command `" + name + "`: " + wrong;
    }
    return null;
  }

  function signal() {
    const handlers = [];
    return { connect: (handler) => handlers.push(handler), fire: (...a) => handlers.forEach((h) => h(...a)) };
  }

  const channelBridge = { replied: signal(), eventEmitted: signal(), pageReady() {} };

  function settle(callId, outcome) {
    Promise.resolve(outcome).then(
      (value) => channelBridge.replied.fire(callId, true, JSON.stringify(value === undefined ? null : value)),
      (error) => channelBridge.replied.fire(callId, false, String(error)),
    );
  }

  function answerOf(name, args, examples) {
    if (answers.has(name)) return answers.get(name)(args);
    return examples[name];
  }

  function bytesAddress(bytes) {
    const data = typeof bytes === "string" ? new TextEncoder().encode(bytes) : Uint8Array.from(bytes || []);
    let binary = "";
    for (const byte of data) binary += String.fromCharCode(byte);
    return "data:application/octet-stream;base64," + btoa(binary);
  }

  function emit(event, payload) {
    channelBridge.eventEmitted.fire(String(event), JSON.stringify(payload === undefined ? null : payload));
  }

  channelBridge.invoke = (callId, name, text) => {
    const args = JSON.parse(text);
    calls.push({ kind: "invoke", name, args });
    if (!Object.prototype.hasOwnProperty.call(commandArguments, name)) {
      return settle(callId, Promise.reject("command " + name + " not found"));
    }
    const rejection = argumentsRejection(name, args);
    if (rejection) return settle(callId, Promise.reject(rejection));
    settle(callId, new Promise((resolve) => resolve(answerOf(name, args, commandExamples))));
  };

  channelBridge.call = (callId, method, text) => {
    const args = JSON.parse(text);
    // Large writes travel as a blob of the page; the test sees them as writes.
    const name = method === "fs.writeFileFrom" ? "fs.writeFile" : method;
    calls.push({ kind: "call", name, args });
    if (!Object.prototype.hasOwnProperty.call(channelExamples, name)) {
      return settle(callId, Promise.reject(method + " is not a method of the shell's page interface"));
    }
    const outcome = new Promise((resolve) => resolve(answerOf(name, args, channelExamples)));
    if (name === "fs.readFile") return settle(callId, outcome.then(bytesAddress));
    // The shell sends the event to every window before it answers the call.
    if (name === "event.emit") outcome.then(() => emit(args.event, args.payload));
    settle(callId, outcome);
  };

  window.ordovanShellMock = Object.freeze({
    label: options.label || "main",
    calls,
    reply(name, answer) {
      answers.set(name, typeof answer === "function" ? answer : () => answer);
    },
    reject(name, text) {
      answers.set(name, () => Promise.reject(String(text)));
    },
    emit,
    clickMenu(id) {
      if (!Object.prototype.hasOwnProperty.call(menuScripts, id)) throw new Error("no menu item " + id);
      emit("ordovan://menu", id);
      // The shell runs the item's script in the page's global scope.
      if (menuScripts[id]) (0, eval)(menuScripts[id]);
    },
    reset() {
      answers.clear();
      calls.length = 0;
    },
  });

  // What the shell's page-side script expects to find.
  const ordovanGrant = { scheme: location.protocol, origins: [location.origin], label: window.ordovanShellMock.label };
  const qt = { webChannelTransport: {} };
  function QWebChannel(transport, ready) {
    ready({ objects: { ordovanBridge: channelBridge } });
  }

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

})();
