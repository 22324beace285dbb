// Tests of the label tables: which table a language code picks, and keys the tables lack.
#include "menu/menu_labels.h"

#include <gtest/gtest.h>

namespace ordovan::menu {
namespace {

TEST(MenuLabels, ExactlyEnPicksEnglishEveryOtherCodeFrench) {
    struct Case {
        const char* language;
        const char* edit;
        const char* from_csv;
        const char* ombrel_documentation;
    };
    const Case cases[] = {
        {"en", "Edit", "From CSV", "OMBREL documentation"},
        {"fr", "Édition", "Depuis CSV", "Documentation OMBREL"},
        {"EN", "Édition", "Depuis CSV", "Documentation OMBREL"},
        {"de", "Édition", "Depuis CSV", "Documentation OMBREL"},
        {"", "Édition", "Depuis CSV", "Documentation OMBREL"},
        {"en-GB", "Édition", "Depuis CSV", "Documentation OMBREL"},
    };
    for (const Case& c : cases) {
        const LabelTable table = label_table(c.language);
        EXPECT_EQ(table.size(), 180u);
        EXPECT_EQ(menu_label(table, "menu_edit"), c.edit) << c.language;
        EXPECT_EQ(menu_label(table, "from_csv"), c.from_csv) << c.language;
        EXPECT_EQ(menu_label(table, "ombrel_documentation"), c.ombrel_documentation) << c.language;
    }
}

TEST(MenuLabels, TextsAreKeptExactlyWithTheirDots) {
    const LabelTable english = label_table("en");
    const LabelTable french = label_table("fr");
    EXPECT_EQ(menu_label(english, "open"), "Open...");
    EXPECT_EQ(menu_label(french, "about"), "À propos d'Ordovan");
    EXPECT_EQ(menu_label(french, "auto_simulate"), "Simuler un workflow (à vide)...");
    EXPECT_EQ(menu_label(english, "logs_audit"), "Logs & Audit");
}

TEST(MenuLabels, AKeyMissingFromTheTableShowsItself) {
    for (const char* language : {"en", "fr"}) {
        const LabelTable table = label_table(language);
        for (const char* key : {"no_such_key", "MENU_EDIT", "import_csv", "export", ""}) {
            EXPECT_EQ(menu_label(table, key), key) << language;
        }
    }
}

}  // namespace
}  // namespace ordovan::menu
