// The shape of the native menu bar as constant data.
#include "menu/menu_layout.h"

namespace ordovan::menu {

namespace {

using Kind = shell::MenuEntry::Kind;

constexpr LayoutEntry item(std::string_view id) {
    return {Kind::item, id};
}

template <std::size_t count>
constexpr LayoutEntry submenu(std::string_view title_key, const LayoutEntry (&entries)[count]) {
    return {Kind::submenu, title_key, entries, count};
}

constexpr LayoutEntry separator{Kind::separator};
constexpr LayoutEntry cut_item{Kind::cut};
constexpr LayoutEntry copy_item{Kind::copy};
constexpr LayoutEntry paste_item{Kind::paste};
constexpr LayoutEntry select_all_item{Kind::select_all};

// Separators stand on lines of their own, so each submenu reads like the menu itself.
// clang-format off
constexpr LayoutEntry open_object[] = {
    item("open_campagne"), item("open_method"), item("open_ombrel"),
};
constexpr LayoutEntry import_data[] = {
    item("import_csv"), item("import_excel"), item("import_instrument"), item("import_database"),
};
constexpr LayoutEntry file_menu[] = {
    item("new_project"), item("open"), item("open_recent"), submenu("open_object", open_object),
    item("file_explorer"),
    separator,
    item("manage_projects"), item("close_project"),
    separator,
    item("save"),
    separator,
    submenu("import_data", import_data), item("export"), item("export_project"),
    separator,
    item("layouts"), item("close_tab"),
    separator,
    item("quit"),
};
constexpr LayoutEntry workflow_templates[] = {
    item("template_standard"), item("template_geographic"), item("template_purification"),
    separator,
    item("template_custom"),
};
constexpr LayoutEntry nexus_menu[] = {
    item("nexus"),
    separator,
    item("new_workflow"), submenu("workflow_templates", workflow_templates),
    separator,
    item("save_workflow"), item("save_workflow_as"), item("save_project"),
    separator,
    item("load_workflow"), item("load_project"), item("duplicate_tab"), item("import_ordovan"),
    separator,
    item("run_workflow"), item("validate_workflow"),
    separator,
    item("export_workflow_image"), item("share_workflow"), item("workflow_history"),
    separator,
    item("exit_nexus"),
};
constexpr LayoutEntry edit_menu[] = {
    item("undo"), item("redo"),
    separator,
    cut_item, copy_item, paste_item, select_all_item,
    separator,
    item("preferences"),
};
constexpr LayoutEntry panels_menu[] = {
    item("view_panel_files"), item("view_panel_journal"), item("view_panel_db"),
    item("view_panel_history"), item("view_panel_problems"),
    separator,
    item("view_panel_pick"),
    separator,
    item("view_layouts"), item("view_layout_reset"),
};
constexpr LayoutEntry view_menu[] = {
    submenu("menu_panels", panels_menu),
    separator,
    item("view_command_palette"), item("view_panel_inspector"),
    separator,
    item("zoom_in"), item("zoom_out"), item("zoom_reset"),
    separator,
    item("fullscreen"),
    separator,
    item("toggle_theme"),
};
constexpr LayoutEntry analysis_menu[] = {
    item("quick_analysis"), item("recent_analyses"),
    separator,
    item("compare_samples"), item("batch_analysis"),
    separator,
    item("search_samples"), item("advanced_filters"),
};
constexpr LayoutEntry tools_menu[] = {
    item("isotope_calculator"), item("unit_converter"),
    separator,
    item("data_validation"), item("python_console"), item("python_editor"),
};
constexpr LayoutEntry automation_menu[] = {
    item("auto_cockpit"), item("auto_panel"),
    separator,
    item("auto_new"), item("auto_run"), item("auto_simulate"),
    separator,
    item("auto_runs"), item("auto_alerts"),
    separator,
    item("auto_import"),
    separator,
    item("auto_cancel"),
};
constexpr LayoutEntry ombrel_menu[] = {
    item("ombrel_new_model"), item("ombrel_open_model"),
    separator,
    item("ombrel_check"), item("ombrel_run"), item("ombrel_format"),
    separator,
    item("ombrel_databases"), item("ombrel_explain"),
    separator,
    item("ombrel_about"), item("ombrel_documentation"),
};
constexpr LayoutEntry plugins_menu[] = {
    item("plugins_manager"), item("browse_plugins"),
    separator,
    item("my_plugins"), item("install_plugin"),
    separator,
    item("plugin_settings"), item("check_plugin_updates"),
    separator,
    item("create_plugin"), item("share_plugin"), item("plugin_documentation"),
};
constexpr LayoutEntry data_menu[] = {
    item("add_sample_manual"), item("manage_samples"), item("import_batch_samples"),
    item("download_csv_template"), item("export_selection"),
    separator,
    item("manage_geochem"), item("molecule_catalogue"),
    separator,
    item("normalize_data"), item("view_archives"), item("clean_database"), item("backup_database"),
    item("restore_database"),
    separator,
    item("verify_reference_databases"), item("import_reference_database"),
};
constexpr LayoutEntry standards_menu[] = {
    item("standards"), item("add_standard"),
    separator,
    item("normalization"), item("auto_normalize"),
};
constexpr LayoutEntry elements_menu[] = {
    item("elements"),
    separator,
    item("add_element"),
};
constexpr LayoutEntry crm_menu[] = {
    item("crm"),
    separator,
    item("add_crm"), item("import_georem_crm"), item("stats_crm"), item("compare_crm"),
    separator,
    item("import_export_crm"),
};
constexpr LayoutEntry community_menu[] = {
    item("community_browse"), item("community_export"),
    separator,
    item("community_manage"),
};
constexpr LayoutEntry user_menu[] = {
    item("my_profile"), item("security"), item("preferences_user"),
    separator,
    item("user_management"), item("logs_audit"), item("system_config"),
    separator,
    item("lock_session"), item("logout"),
};
constexpr LayoutEntry protection_menu[] = {
    item("activate_protection"),
    separator,
    item("protection_status"), item("setting_protection"), item("regenerate_recovery"),
    separator,
    item("audit_logs"), item("code_protection"),
};
constexpr LayoutEntry ordf_menu[] = {
    item("ordf_verify_file"), item("ordf_pki_status"),
    separator,
    item("ordf_export_ordf"), item("ordf_import_ordf"),
    separator,
    item("ordf_sign_file"),
    separator,
    item("ordf_my_cert"), item("ordf_request_cert"), item("ordf_renew_cert"),
    separator,
    item("ordf_keyring_manage"), item("ordf_export_encrypted"),
};
constexpr LayoutEntry help_menu[] = {
    item("documentation"), item("tutorials"), item("keyboard_shortcuts"),
    separator,
    item("check_updates"), item("changelog"),
    separator,
    item("report_bug"), item("contact_support"),
    separator,
    item("training_videos"), item("community_forum"),
    separator,
    item("about"), item("license"),
};

// The bar, in its order.
constexpr BarSubmenu bar[] = {
    {submenu("menu_file", file_menu)},
    {submenu("menu_nexus", nexus_menu), "nexus_basic"},
    {submenu("menu_edit", edit_menu)},
    {submenu("menu_view", view_menu)},
    {submenu("menu_analysis", analysis_menu), "simulation_3d_basic"},
    {submenu("menu_tools", tools_menu)},
    {submenu("menu_automation", automation_menu)},
    {submenu("menu_ombrel", ombrel_menu), "ombrel"},
    {submenu("menu_plugins", plugins_menu), "plugins"},
    {submenu("menu_data", data_menu)},
    {submenu("menu_standards", standards_menu)},
    {submenu("menu_elements", elements_menu)},
    {submenu("menu_crm", crm_menu)},
    {submenu("menu_community", community_menu)},
    {submenu("menu_user", user_menu), "multi_user"},
    {submenu("menu_protection", protection_menu), "aes_db_encryption"},
    {submenu("menu_ordf", ordf_menu), "ordf_signing", "ordf_verify"},
    {submenu("menu_help", help_menu)},
};
// clang-format on

struct LabelKeyException {
    std::string_view item_id;
    std::string_view label_key;
};

// The command items whose label key is not their id.
constexpr LabelKeyException label_key_exceptions[] = {
    {"import_csv", "from_csv"},
    {"import_excel", "from_excel"},
    {"import_instrument", "from_instrument"},
    {"import_database", "from_database"},
    {"export", "export_results"},
    {"nexus", "ordovan_nexus"},
};

}  // namespace

std::span<const BarSubmenu> menu_layout() {
    return bar;
}

std::string_view item_label_key(std::string_view item_id) {
    for (const LabelKeyException& exception : label_key_exceptions) {
        if (exception.item_id == item_id) return exception.label_key;
    }
    return item_id;
}

}  // namespace ordovan::menu
