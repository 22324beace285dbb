// The product family's editions as the page sees them, and the edition commands.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "editions/edition.h"
#include "platform/json.h"

namespace ordovan::editions {

struct KnownEdition {
    std::string_view id;
    std::string_view display_name;
    std::string_view family;
    std::string_view accent_color_hex;
};

inline constexpr std::array<KnownEdition, 7> known_editions{{
    {"ordovan", "Ordovan", "generalist", "#0F3474"},
    {"ordovan_essential", "Ordovan Essential", "free", "#3B6BC7"},
    {"amberlith", "Amberlith", "vertical", "#A0522D"},
    {"ekkaro", "Ekkaro", "vertical", "#2C3E50"},
    {"ulvessa", "Ulvessa", "vertical", "#2D5F3F"},
    {"ardelle", "Ardelle", "vertical", "#16A085"},
    {"oskaral", "Oskaral", "vertical", "#7C1F2E"},
}};

struct EditionInfo {
    std::string id;
    std::string display_name;
    std::string family;
    std::string accent_color_hex;
    bool is_current = false;

    bool operator==(const EditionInfo&) const = default;
};

platform::Json to_json(const EditionInfo& info);

std::vector<EditionInfo> list_known_editions(const EditionManifest& current);
EditionInfo current_edition_info(const EditionManifest& current);
std::expected<platform::Json, std::string> switch_edition(std::string_view edition_id);

}  // namespace ordovan::editions
