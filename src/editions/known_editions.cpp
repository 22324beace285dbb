#include "editions/known_editions.h"

namespace ordovan::editions {

platform::Json to_json(const EditionInfo& info) {
    platform::Json json = platform::Json::object();
    json["id"] = info.id;
    json["display_name"] = info.display_name;
    json["family"] = info.family;
    json["accent_color_hex"] = info.accent_color_hex;
    json["is_current"] = info.is_current;
    return json;
}

std::vector<EditionInfo> list_known_editions(const EditionManifest& current) {
    std::vector<EditionInfo> editions;
    for (const KnownEdition& row : known_editions) {
        editions.push_back({std::string(row.id), std::string(row.display_name),
                            std::string(row.family), std::string(row.accent_color_hex),
                            row.id == current.id});
    }
    return editions;
}

// The page shows the current edition in the family's generalist colour, whatever the edition.
EditionInfo current_edition_info(const EditionManifest& current) {
    return {current.id, current.display_name, current.family,
            std::string(known_editions.front().accent_color_hex), true};
}

std::expected<platform::Json, std::string> switch_edition(std::string_view /*edition_id*/) {
    return std::unexpected("switch_edition non disponible en mode release");
}

}  // namespace ordovan::editions
