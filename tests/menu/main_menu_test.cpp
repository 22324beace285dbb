// Tests of the menu bar: its shape against the product's list, its labels, and which submenus
// the edition's modules show.
#include "menu/main_menu.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editions/edition.h"
#include "menu/menu_labels.h"
#include "menu/menu_layout.h"

namespace ordovan::menu {
namespace {

using Kind = shell::MenuEntry::Kind;

bool every_module(std::string_view) {
    return true;
}

// A submenu as one line: ids, "-" for separators, the edit items by name, nested submenus as
// "<title key or title>(...)".
std::string outline(const std::vector<shell::MenuEntry>& entries) {
    std::string text;
    for (const shell::MenuEntry& entry : entries) {
        if (!text.empty()) text += ' ';
        switch (entry.kind) {
            case Kind::item:
                text += entry.id;
                break;
            case Kind::separator:
                text += '-';
                break;
            case Kind::submenu:
                text += entry.title + "(" + outline(entry.entries) + ")";
                break;
            case Kind::cut:
                text += "[cut]";
                break;
            case Kind::copy:
                text += "[copy]";
                break;
            case Kind::paste:
                text += "[paste]";
                break;
            case Kind::select_all:
                text += "[select_all]";
                break;
        }
    }
    return text;
}

void collect_items(const std::vector<shell::MenuEntry>& entries,
                   std::vector<const shell::MenuEntry*>& items, int& submenus) {
    for (const shell::MenuEntry& entry : entries) {
        if (entry.kind == Kind::item) items.push_back(&entry);
        if (entry.kind == Kind::submenu) {
            ++submenus;
            collect_items(entry.entries, items, submenus);
        }
    }
}

std::vector<std::string> titles(const shell::MenuBar& bar) {
    std::vector<std::string> shown;
    for (const shell::MenuEntry& submenu : bar)
        shown.push_back(submenu.title);
    return shown;
}

TEST(MainMenu, FullBarHoldsEverySubmenuAndItemInOrder) {
    const shell::MenuBar bar = build_main_menu("en", every_module);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"File",
         "new_project open open_recent Open an object(open_campagne open_method open_ombrel) "
         "file_explorer - manage_projects close_project - save - Import data(import_csv "
         "import_excel import_instrument import_database) export export_project - layouts "
         "close_tab - quit"},
        {"Davaz",
         "nexus - new_workflow Workflow templates(template_standard template_geographic "
         "template_purification - template_custom) - save_workflow save_workflow_as save_project "
         "- load_workflow load_project duplicate_tab import_ordovan - run_workflow "
         "validate_workflow - export_workflow_image share_workflow workflow_history - exit_nexus"},
        {"Edit", "undo redo - [cut] [copy] [paste] [select_all] - preferences"},
        {"View",
         "Panels(view_panel_files view_panel_journal view_panel_db view_panel_history "
         "view_panel_problems - view_panel_pick - view_layouts view_layout_reset) - "
         "view_command_palette view_panel_inspector - zoom_in zoom_out zoom_reset - fullscreen "
         "- toggle_theme"},
        {"Analysis",
         "quick_analysis recent_analyses - compare_samples batch_analysis - search_samples "
         "advanced_filters"},
        {"Tools",
         "isotope_calculator unit_converter - data_validation python_console python_editor"},
        {"Automation",
         "auto_cockpit auto_panel - auto_new auto_run auto_simulate - auto_runs auto_alerts - "
         "auto_import - auto_cancel"},
        {"OMBREL",
         "ombrel_new_model ombrel_open_model - ombrel_check ombrel_run ombrel_format - "
         "ombrel_databases ombrel_explain - ombrel_about ombrel_documentation"},
        {"Plugins",
         "plugins_manager browse_plugins - my_plugins install_plugin - plugin_settings "
         "check_plugin_updates - create_plugin share_plugin plugin_documentation"},
        {"Data",
         "add_sample_manual manage_samples import_batch_samples download_csv_template "
         "export_selection - manage_geochem molecule_catalogue - normalize_data view_archives "
         "clean_database backup_database restore_database - verify_reference_databases "
         "import_reference_database"},
        {"Standards", "standards add_standard - normalization auto_normalize"},
        {"Elements", "elements - add_element"},
        {"CRM", "crm - add_crm import_georem_crm stats_crm compare_crm - import_export_crm"},
        {"Community database", "community_browse community_export - community_manage"},
        {"User",
         "my_profile security preferences_user - user_management logs_audit system_config - "
         "lock_session logout"},
        {"Protection",
         "activate_protection - protection_status setting_protection regenerate_recovery - "
         "audit_logs code_protection"},
        {"ORDF",
         "ordf_verify_file ordf_pki_status - ordf_export_ordf ordf_import_ordf - ordf_sign_file "
         "- ordf_my_cert ordf_request_cert ordf_renew_cert - ordf_keyring_manage "
         "ordf_export_encrypted"},
        {"Help",
         "documentation tutorials keyboard_shortcuts - check_updates changelog - report_bug "
         "contact_support - training_videos community_forum - about license"},
    };
    ASSERT_EQ(bar.size(), expected.size());
    for (std::size_t at = 0; at < bar.size(); ++at) {
        EXPECT_EQ(bar[at].kind, Kind::submenu);
        EXPECT_EQ(bar[at].title, expected[at].first);
        EXPECT_EQ(outline(bar[at].entries), expected[at].second) << expected[at].first;
    }

    std::vector<const shell::MenuEntry*> items;
    int submenus = 0;
    collect_items(bar, items, submenus);
    EXPECT_EQ(items.size(), 158u);
    EXPECT_EQ(submenus, 22);  // the bar's eighteen and four nested
    std::set<std::string> ids;
    for (const shell::MenuEntry* item : items) {
        EXPECT_TRUE(ids.insert(item->id).second) << "twice: " << item->id;
        EXPECT_TRUE(item->entries.empty());
    }
}

TEST(MainMenu, ItemsAndSubmenusTakeTheirLabelsAndEditItemsKeepThePlatforms) {
    const shell::MenuBar english = build_main_menu("en", every_module);
    const shell::MenuBar french = build_main_menu("fr", every_module);
    EXPECT_EQ(english[0].entries[3].title, "Open an object");
    EXPECT_EQ(french[0].entries[3].title, "Ouvrir un objet");
    EXPECT_EQ(french[0].entries[3].entries[2].title, "Modèle OMBREL (.ombrel)...");
    // The standard edit items carry no text of ours in any language.
    for (const shell::MenuBar* bar : {&english, &french}) {
        for (const shell::MenuEntry& entry : (*bar)[2].entries) {
            if (entry.kind != Kind::item && entry.kind != Kind::separator) {
                EXPECT_TRUE(entry.title.empty() && entry.id.empty());
            }
        }
    }
}

TEST(MainMenu, SixItemsTakeTheirTextFromAnotherKey) {
    struct Case {
        const char* id;
        const char* english;
        const char* french;
    };
    const Case cases[] = {
        {"import_csv", "From CSV", "Depuis CSV"},
        {"import_excel", "From Excel", "Depuis Excel"},
        {"import_instrument", "From instrument", "Depuis instrument"},
        {"import_database", "From database", "Depuis base de données"},
        {"export", "Export results...", "Exporter résultats..."},
        {"nexus", "Ordovan Davaz", "Ordovan Davaz"},
    };
    auto title_of = [](const shell::MenuBar& bar, std::string_view id) {
        std::vector<const shell::MenuEntry*> items;
        int submenus = 0;
        collect_items(bar, items, submenus);
        for (const shell::MenuEntry* item : items) {
            if (item->id == id) return item->title;
        }
        return std::string("(missing)");
    };
    const shell::MenuBar english = build_main_menu("en", every_module);
    const shell::MenuBar french = build_main_menu("fr", every_module);
    for (const Case& c : cases) {
        EXPECT_EQ(title_of(english, c.id), c.english);
        EXPECT_EQ(title_of(french, c.id), c.french);
    }
    // Every other item is labelled by its own id.
    std::vector<const shell::MenuEntry*> items;
    int submenus = 0;
    collect_items(english, items, submenus);
    const LabelTable labels = label_table("en");
    int by_other_key = 0;
    for (const shell::MenuEntry* item : items) {
        if (item->title != menu_label(labels, item->id)) ++by_other_key;
    }
    EXPECT_EQ(by_other_key, 6);
}

TEST(MainMenu, EveryLabelKeyIsInBothTablesAndEveryKeyOfTheTablesIsUsed) {
    std::set<std::string_view> used;
    auto walk = [&](auto& self, const LayoutEntry& entry) -> void {
        if (entry.kind == Kind::submenu) used.insert(entry.name);
        if (entry.kind == Kind::item) used.insert(item_label_key(entry.name));
        for (const LayoutEntry& child : entry.entries())
            self(self, child);
    };
    for (const BarSubmenu& submenu : menu_layout())
        walk(walk, submenu.submenu);

    EXPECT_EQ(used.size(), 180u);
    for (const char* language : {"en", "fr"}) {
        std::set<std::string_view> keys;
        for (const auto& [key, text] : label_table(language)) {
            keys.insert(key);
            EXPECT_FALSE(text.empty()) << key;
        }
        EXPECT_EQ(keys, used) << language;
    }
}

TEST(MainMenu, LanguageCodesOtherThanExactlyEnGiveFrench) {
    struct Case {
        const char* language;
        const char* edit;
    };
    for (const Case& c : {Case{"en", "Edit"}, Case{"fr", "Édition"}, Case{"EN", "Édition"},
                          Case{"de", "Édition"}, Case{"", "Édition"}, Case{"en ", "Édition"}}) {
        const shell::MenuBar bar = build_main_menu(c.language, every_module);
        EXPECT_EQ(bar.at(2).title, c.edit) << "language '" << c.language << "'";
    }
}

// The module test of a given edition, with the add-ons it would find.
struct Edition {
    std::optional<std::vector<std::string>> modules;
    std::optional<std::vector<std::string>> modules_embarques;
    std::vector<std::string> addons;

    ModuleTest test() const {
        return [this](std::string_view module) {
            editions::EditionManifest manifest = editions::default_edition();
            manifest.modules = modules;
            manifest.modules_embarques = modules_embarques;
            return editions::module_enabled(
                manifest, module, [this]() -> const std::vector<std::string>& { return addons; });
        };
    }
};

TEST(MainMenu, GatedSubmenusFollowTheEditionsModules) {
    const std::vector<std::string> always = {
        "File", "Edit",      "View",     "Tools", "Automation",
        "Data", "Standards", "Elements", "CRM",   "Community database",
        "Help"};
    auto always_with = [&](std::size_t at, const char* title) {
        std::vector<std::string> shown = always;
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(at), title);
        return shown;
    };
    struct Case {
        const char* name;
        Edition edition;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"no module list",
         {std::nullopt, std::nullopt, {}},
         titles(build_main_menu("en", every_module))},
        {"empty lists", {std::vector<std::string>{}, std::vector<std::string>{}, {}}, always},
        {"only ordf_verify",
         {std::vector<std::string>{"ordf_verify"}, std::nullopt, {}},
         always_with(10, "ORDF")},
        {"only ordf_signing, embedded",
         {std::vector<std::string>{}, std::vector<std::string>{"ordf_signing"}, {}},
         always_with(10, "ORDF")},
        {"names in other cases",
         {std::vector<std::string>{"OMBREL", "Ombrel", "Nexus_Basic"},
          std::vector<std::string>{"PLUGINS"},
          {"Multi_User"}},
         always},
        {"analysis by its 3D module",
         {std::vector<std::string>{"analysis", "simulation_3d_basic"}, std::nullopt, {}},
         always_with(3, "Analysis")},
        {"from an add-on",
         {std::vector<std::string>{}, std::nullopt, {"ombrel", "plugins"}},
         [&] {
             std::vector<std::string> shown = always_with(5, "OMBREL");
             shown.insert(shown.begin() + 6, "Plugins");
             return shown;
         }()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(titles(build_main_menu("en", c.edition.test())), c.shown) << c.name;
    }
    ASSERT_EQ(titles(build_main_menu("en", every_module)).size(), 18u);
}

TEST(MainMenu, OrdfShownByEitherModuleHoldsAllTenItems) {
    for (const char* module : {"ordf_verify", "ordf_signing"}) {
        const Edition edition{std::vector<std::string>{module}, std::nullopt, {}};
        const shell::MenuBar bar = build_main_menu("fr", edition.test());
        ASSERT_EQ(bar.at(10).title, "ORDF") << module;
        std::vector<const shell::MenuEntry*> items;
        int submenus = 0;
        collect_items(bar[10].entries, items, submenus);
        EXPECT_EQ(items.size(), 10u) << module;
        EXPECT_EQ(items.at(4)->id, "ordf_sign_file");
        EXPECT_EQ(items.at(4)->title, "Signer un fichier .ordf...");
    }
}

TEST(MainMenu, ModulesAreAskedInBarOrderOnceEachAndOrdfVerifyOnlyWhenSigningIsOff) {
    struct Case {
        std::set<std::string, std::less<>> enabled;
        std::vector<std::string> asked;
    };
    const std::vector<std::string> up_to_signing = {
        "nexus_basic", "simulation_3d_basic", "ombrel",      "plugins",
        "multi_user",  "aes_db_encryption",   "ordf_signing"};
    std::vector<std::string> all_asked = up_to_signing;
    all_asked.push_back("ordf_verify");
    const Case cases[] = {
        {{}, all_asked},
        {{"ordf_signing"}, up_to_signing},
        {{"nexus_basic", "ombrel", "ordf_verify"}, all_asked},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        (void)build_main_menu("en", [&](std::string_view module) {
            asked.emplace_back(module);
            return c.enabled.contains(module);
        });
        EXPECT_EQ(asked, c.asked);
    }
}

}  // namespace
}  // namespace ordovan::menu
