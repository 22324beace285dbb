#include "editions/known_editions.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ordovan::editions {
namespace {

EditionManifest edition_with_id(std::string id, std::string display_name = "X") {
    EditionManifest edition = default_edition();
    edition.id = std::move(id);
    edition.display_name = std::move(display_name);
    edition.family = "vertical";
    return edition;
}

TEST(ListKnownEditions, SevenRowsInOrderWithTheCurrentMarked) {
    const auto editions = list_known_editions(edition_with_id("ulvessa"));
    ASSERT_EQ(editions.size(), 7u);
    EXPECT_EQ(editions[0], (EditionInfo{"ordovan", "Ordovan", "generalist", "#0F3474", false}));
    EXPECT_EQ(editions[4], (EditionInfo{"ulvessa", "Ulvessa", "vertical", "#2D5F3F", true}));
    EXPECT_EQ(editions[6].id, "oskaral");
    EXPECT_EQ(std::ranges::count_if(editions, &EditionInfo::is_current), 1);
}

TEST(ListKnownEditions, UnknownCurrentMarksNone) {
    const auto editions = list_known_editions(edition_with_id("lab_custom"));
    EXPECT_EQ(std::ranges::count_if(editions, &EditionInfo::is_current), 0);
}

TEST(CurrentEditionInfo, AlwaysTheGeneralistColour) {
    const EditionInfo info = current_edition_info(edition_with_id("amberlith", "Amberlith"));
    EXPECT_EQ(info, (EditionInfo{"amberlith", "Amberlith", "vertical", "#0F3474", true}));
}

TEST(EditionInfoJson, KeysInOrder) {
    EXPECT_EQ(to_json(EditionInfo{"ekkaro", "Ekkaro", "vertical", "#2C3E50", false}).dump(),
              R"({"id":"ekkaro","display_name":"Ekkaro","family":"vertical",)"
              R"("accent_color_hex":"#2C3E50","is_current":false})");
}

TEST(SwitchEdition, AlwaysRefused) {
    EXPECT_EQ(switch_edition("ordovan").error(), "switch_edition non disponible en mode release");
}

}  // namespace
}  // namespace ordovan::editions
