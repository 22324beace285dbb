// The dispatch table of the menu bar and the click handler.
#include "menu/menu_dispatch.h"

#include <cctype>

#include <fmt/format.h>

#include "platform/diagnostics.h"

namespace ordovan::menu {

namespace {

constexpr std::string_view no_log;

constexpr MenuCommand handler(std::string_view id, std::string_view log_line,
                              std::string_view method = {}) {
    return {id, log_line, MenuAction::page_handler, method, {}};
}

constexpr MenuCommand own_script(std::string_view id, std::string_view log_line,
                                 std::string_view script) {
    return {id, log_line, MenuAction::page_script, {}, script};
}

// In the order of the menu bar.
constexpr MenuCommand command_rows[] = {
    // menu_file
    own_script("new_project", "Menu: Nouveau projet",
               "if (window.projectMenu) window.projectMenu.showNewProjectModal(); else if "
               "(window.menuHandlers) window.menuHandlers.newProject();"),
    handler("open", "Menu: Ouvrir"),
    handler("open_recent", "Menu: Ouvrir récent"),
    handler("open_campagne", "Menu: Ouvrir un dossier de campagne"),
    handler("open_method", "Menu: Ouvrir une méthode"),
    handler("open_ombrel", "Menu: Ouvrir un modèle OMBREL"),
    handler("file_explorer", "Menu: Explorateur de fichiers", "toggleFileExplorer"),
    handler("manage_projects", "Menu: Gérer les projets"),
    own_script("close_project", "Menu: Fermer projet",
               "if (window.projectMenu && window.projectMenu.hasProject) "
               "window.projectMenu.closeProject().then(() => window.projectMenu.init()); else if "
               "(window.menuHandlers) window.menuHandlers.closeProject();"),
    handler("save", "Menu: Sauvegarder"),
    handler("import_csv", "Menu: Import CSV", "importCSV"),
    handler("import_excel", "Menu: Import Excel"),
    handler("import_instrument", "Menu: Import instrument"),
    handler("import_database", "Menu: Import base de données"),
    handler("export", "Menu: Exporter résultats"),
    own_script("export_project", "Menu: Exporter projet (.ordp)",
               "if (window.projectMenu && window.projectMenu.hasProject) "
               "window.projectMenu.exportProject(); else showNotification('Aucun projet actif', "
               "'warning');"),
    handler("layouts", "Menu: Dispositions", "manageLayouts"),
    handler("close_tab", "Menu: Fermer l'onglet"),
    {"quit", "Menu: Quitter", MenuAction::quit},
    // menu_nexus
    own_script("nexus", "Menu: Ordovan Davaz", "window.location.href = '/advanced_analysis'"),
    handler("new_workflow", "Menu: Nouveau workflow"),
    handler("template_standard", "Menu: Template - Analyse standard"),
    handler("template_geographic", "Menu: Template - Traçabilité géographique"),
    handler("template_purification", "Menu: Template - Purification"),
    handler("template_custom", "Menu: Template - Personnalisé"),
    handler("save_workflow", "Menu: Sauvegarder workflow"),
    handler("save_workflow_as", "Menu: Sauvegarder workflow sous"),
    handler("save_project", "Menu: Sauvegarder projet"),
    handler("load_workflow", "Menu: Charger workflow"),
    handler("load_project", "Menu: Charger projet"),
    handler("duplicate_tab", "Menu: Dupliquer onglet"),
    handler("import_ordovan", "Menu: Importer .ordovan"),
    handler("run_workflow", "Menu: Exécuter workflow"),
    handler("validate_workflow", "Menu: Valider workflow"),
    handler("export_workflow_image", "Menu: Exporter workflow en image"),
    handler("share_workflow", "Menu: Partager workflow"),
    handler("workflow_history", "Menu: Historique workflow"),
    own_script("exit_nexus", "Menu: Quitter Davaz", "window.location.href = '/'"),
    // menu_edit
    handler("undo", "Menu: Annuler"),
    handler("redo", "Menu: Rétablir"),
    own_script(
        "preferences", "Menu: Préférences",
        "if (typeof window.showPreferencesModal === 'function') { window.showPreferencesModal(); } "
        "else { console.error('showPreferencesModal not found'); }"),
    // menu_view
    own_script("view_panel_files", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.fichiers.toggle')"),
    own_script("view_panel_journal", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.journal.toggle')"),
    own_script("view_panel_db", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.db.toggle')"),
    own_script("view_panel_history", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.historique.toggle')"),
    own_script("view_panel_problems", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.problemes.toggle')"),
    own_script("view_panel_pick", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.panels.pick')"),
    own_script("view_layouts", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.layouts.manage')"),
    own_script("view_layout_reset", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.shell.reset')"),
    own_script("view_command_palette", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.palette.open')"),
    own_script("view_panel_inspector", no_log,
               "if (window.Ordovan) window.Ordovan.commands.execute('core.inspecteur.toggle')"),
    handler("zoom_in", "Menu: Zoom avant"),
    handler("zoom_out", "Menu: Zoom arrière"),
    handler("zoom_reset", "Menu: Zoom par défaut"),
    handler("fullscreen", "Menu: Plein écran"),
    handler("toggle_theme", "Menu: Toggle theme"),
    // menu_analysis
    handler("quick_analysis", "Menu: Analyse rapide"),
    handler("recent_analyses", "Menu: Analyses récentes"),
    handler("compare_samples", "Menu: Comparer échantillons"),
    handler("batch_analysis", "Menu: Analyse par lot"),
    handler("search_samples", "Menu: Recherche échantillons"),
    handler("advanced_filters", "Menu: Filtres avancés"),
    // menu_tools
    handler("isotope_calculator", "Menu: Calculatrice isotopique"),
    handler("unit_converter", "Menu: Convertisseur unités"),
    handler("data_validation", "Menu: Validation données"),
    handler("python_console", "Menu: Console Python"),
    handler("python_editor", "Menu: Editeur de scripts Python", "openPythonScriptEditor"),
    // menu_automation
    handler("auto_cockpit", no_log, "automationCockpit"),
    handler("auto_panel", no_log, "automationPanel"),
    handler("auto_new", no_log, "automationNew"),
    handler("auto_run", no_log, "automationRun"),
    handler("auto_simulate", no_log, "automationSimulate"),
    handler("auto_runs", no_log, "automationRuns"),
    handler("auto_alerts", no_log, "automationAlerts"),
    handler("auto_import", no_log, "automationImport"),
    handler("auto_cancel", no_log, "automationCancel"),
    // menu_ombrel
    handler("ombrel_new_model", "Menu: Nouveau modèle OMBREL"),
    handler("ombrel_open_model", "Menu: Ouvrir un fichier .ombrel"),
    handler("ombrel_check", "Menu: Vérifier le modèle OMBREL"),
    handler("ombrel_run", "Menu: Exécuter le modèle OMBREL"),
    handler("ombrel_format", "Menu: Mettre en forme le modèle OMBREL"),
    handler("ombrel_databases", "Menu: Bases MRDB"),
    handler("ombrel_explain", "Menu: Expliquer un code de diagnostic OMBREL"),
    handler("ombrel_about", "Menu: Version et emplacement d'OMBREL"),
    handler("ombrel_documentation", "Menu: Documentation OMBREL"),
    // menu_plugins
    handler("plugins_manager", "Menu: Gestionnaire de plugins"),
    handler("browse_plugins", "Menu: Parcourir bibliothèque plugins"),
    handler("my_plugins", "Menu: Mes plugins installés"),
    handler("install_plugin", "Menu: Installer un plugin"),
    handler("plugin_settings", "Menu: Paramètres des plugins"),
    handler("check_plugin_updates", "Menu: Vérifier mises à jour plugins"),
    handler("create_plugin", "Menu: Créer un plugin"),
    handler("share_plugin", "Menu: Partager un plugin"),
    handler("plugin_documentation", "Menu: Documentation développeurs plugins"),
    // menu_data
    handler("add_sample_manual", "Menu: Ajouter échantillon"),
    handler("manage_samples", "Menu: Gérer échantillons"),
    handler("import_batch_samples", "Menu: Import batch échantillons"),
    own_script("download_csv_template", "Menu: Télécharger modèle CSV",
               "if (window.dataMenuHandlers) window.dataMenuHandlers.downloadCSVTemplate()"),
    handler("export_selection", "Menu: Export sélection"),
    handler("manage_geochem", "Menu: Concentrations élémentaires"),
    handler("molecule_catalogue", "Menu: Catalogue molécules"),
    handler("normalize_data", "Menu: Normaliser données"),
    handler("view_archives", "Menu: Voir archives"),
    handler("clean_database", "Menu: Nettoyer BDD"),
    handler("backup_database", "Menu: Backup BDD"),
    handler("restore_database", "Menu: Restore BDD"),
    handler("verify_reference_databases", "Menu: Vérifier bases de référence (en ligne)"),
    handler("import_reference_database", "Menu: Importer une base de référence"),
    // menu_standards
    own_script(
        "standards", "Menu: Standards isotopiques",
        "if (window.standardsMenuHandlers) window.standardsMenuHandlers.openStandardsManager()"),
    own_script("add_standard", "Menu: Ajouter standard",
               "if (window.standardsMenuHandlers) window.standardsMenuHandlers.addStandard()"),
    own_script("normalization", "Menu: Standardisation",
               "if (typeof window.showQuickNormalizationModal === 'function') { "
               "window.showQuickNormalizationModal(); } else { window.location.href = "
               "'/standardization'; }"),
    own_script("auto_normalize", "Menu: Standardisation automatique",
               "if (typeof window.showAutoNormalizationSettings === 'function') { "
               "window.showAutoNormalizationSettings(); } else { window.location.href = "
               "'/standardization'; }"),
    // menu_elements
    handler("elements", "Menu: Gérer les éléments"),
    handler("add_element", "Menu: Ajouter un élément"),
    // menu_crm
    handler("crm", "Menu: Liste CRM"),
    handler("add_crm", "Menu: Ajouter CRM"),
    handler("import_georem_crm", "Menu: Import Georem"),
    handler("stats_crm", "Menu: Statistiques CRM"),
    handler("compare_crm", "Menu: Comparaison CRM"),
    handler("import_export_crm", "Menu: Import/Export CRM"),
    // menu_community
    handler("community_browse", "Menu: Base communautaire - Parcourir", "openCommunityDatabase"),
    handler("community_export", "Menu: Base communautaire - Exporter", "exportCommunityDatabase"),
    handler("community_manage", "Menu: Base communautaire - Gerer", "manageCommunityDatabase"),
    // menu_user
    own_script("my_profile", "Menu: Mon Profil",
               "if (window.userMenuHandlers?.showProfile) window.userMenuHandlers.showProfile();"),
    own_script(
        "security", "Menu: Sécurité",
        "if (window.userMenuHandlers?.showSecurity) window.userMenuHandlers.showSecurity();"),
    own_script(
        "preferences_user", "Menu: Préférences utilisateur",
        "if (window.userMenuHandlers?.showPreferences) window.userMenuHandlers.showPreferences();"),
    own_script("user_management", "Menu: Gestion utilisateurs",
               "if (window.userMenuHandlers?.showUserManagement) "
               "window.userMenuHandlers.showUserManagement();"),
    own_script(
        "logs_audit", "Menu: Logs & Audit",
        "if (window.userMenuHandlers?.showLogsAudit) window.userMenuHandlers.showLogsAudit();"),
    own_script("system_config", "Menu: Configuration système",
               "if (window.userMenuHandlers?.showSystemConfig) "
               "window.userMenuHandlers.showSystemConfig();"),
    own_script("lock_session", "Menu: Verrouiller session",
               "if (window.userMenuHandlers?.lockSession) window.userMenuHandlers.lockSession();"),
    own_script("logout", "Menu: Déconnexion",
               "if (window.userMenuHandlers?.logout) window.userMenuHandlers.logout();"),
    // menu_protection
    handler("activate_protection", "Menu: Activer protection"),
    handler("protection_status", "Menu: Vérifier protection"),
    handler("setting_protection", "Menu: Paramètres protection"),
    handler("regenerate_recovery", "Menu: Régénérer la clé de récupération"),
    own_script("audit_logs", "Menu: Audit & Logs",
               "if (window.protectionMenuHandlers) window.protectionMenuHandlers.showAuditLogs()"),
    own_script(
        "code_protection", "Menu: Code & Propriété Intellectuelle",
        "if (window.protectionMenuHandlers) window.protectionMenuHandlers.showCodeProtection()"),
    // menu_ordf
    handler("ordf_verify_file", "Menu: Vérifier fichier .ordf"),
    handler("ordf_pki_status", "Menu: Statut PKI Ordovan"),
    handler("ordf_export_ordf", "Menu: Export .ordf", "ordfExport"),
    handler("ordf_import_ordf", "Menu: Import .ordf", "ordfImport"),
    handler("ordf_sign_file", "Menu: Signer fichier .ordf"),
    handler("ordf_my_cert", "Menu: Mon certificat laboratoire"),
    handler("ordf_request_cert", "Menu: Demander certificat"),
    handler("ordf_renew_cert", "Menu: Renouveler certificat"),
    handler("ordf_keyring_manage", "Menu: Carnet de clés ORDF"),
    handler("ordf_export_encrypted", "Menu: Export chiffré ORDF"),
    // menu_help
    handler("documentation", "Menu: Documentation"),
    handler("tutorials", "Menu: Tutoriels"),
    handler("keyboard_shortcuts", "Menu: Raccourcis clavier"),
    handler("check_updates", "Menu: Vérifier mises à jour"),
    handler("changelog", "Menu: Changelog"),
    handler("report_bug", "Menu: Signaler bug"),
    handler("contact_support", "Menu: Contacter support"),
    handler("training_videos", "Menu: Vidéos formation"),
    handler("community_forum", "Menu: Forum communauté"),
    handler("about", "Menu: À propos"),
    handler("license", "Menu: Licence d'utilisation", "usageLicense"),
};

const MenuCommand* find_command(std::string_view item_id) {
    for (const MenuCommand& command : command_rows) {
        if (command.id == item_id) return &command;
    }
    return nullptr;
}

}  // namespace

std::span<const MenuCommand> menu_commands() {
    return command_rows;
}

std::string lower_camel_case(std::string_view item_id) {
    std::string method;
    method.reserve(item_id.size());
    bool word_start = false;
    for (const char c : item_id) {
        if (c == '_') {
            word_start = true;
            continue;
        }
        method.push_back(word_start && !method.empty()
                             ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                             : c);
        word_start = false;
    }
    return method;
}

std::string page_script(const MenuCommand& command) {
    switch (command.action) {
        case MenuAction::page_handler:
            return fmt::format("if (window.menuHandlers) window.menuHandlers.{}()",
                               command.method.empty() ? lower_camel_case(command.id)
                                                      : std::string(command.method));
        case MenuAction::page_script:
            return std::string(command.script);
        case MenuAction::quit:
            break;
    }
    return {};
}

bool dispatch_menu_click(shell::Window& window, std::string_view item_id) {
    const MenuCommand* command = find_command(item_id);
    if (command == nullptr) return false;
    if (!command->log_line.empty()) platform::print_out("{}", command->log_line);
    if (command->action == MenuAction::quit) return true;
    // Evaluation failures are the page's concern; the menu reports nothing.
    (void)window.eval(page_script(*command));
    return false;
}

}  // namespace ordovan::menu
