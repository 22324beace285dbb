#include "config/ui_state.h"

#include <system_error>

#include "config/app_config.h"
#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/json.h"

namespace ordovan::config {

namespace fs = std::filesystem;

namespace {

template <typename Change>
std::expected<void, std::string> update_ui_state(const fs::path& file, Change change) {
    UiState state = load_ui_state(file);
    change(state);
    return save_ui_state(file, state);
}

}  // namespace

fs::path ui_state_path(const editions::EditionManifest& edition) {
    return config_path(edition).parent_path() / "ui_state.json";
}

fs::path ui_state_path() {
    return ui_state_path(editions::current_edition());
}

std::expected<UiState, std::string> parse_ui_state(std::string_view text) {
    using platform::NullMeans;
    auto document = platform::parse_json_strict(text);
    if (!document) return std::unexpected(document.error());
    if (auto object = platform::require_object(*document); !object) {
        return std::unexpected(object.error());
    }
    auto minimize = platform::read_bool(*document, "minimize_on_close");
    if (!minimize) return std::unexpected(minimize.error());
    auto asked = platform::read_bool(*document, "close_behavior_asked");
    if (!asked) return std::unexpected(asked.error());
    auto behavior = platform::read_string(*document, "close_behavior", NullMeans::absent);
    if (!behavior) return std::unexpected(behavior.error());
    return UiState{minimize->value_or(false), asked->value_or(false), std::move(*behavior)};
}

UiState load_ui_state(const fs::path& file) {
    auto text = platform::read_utf8_file(file);
    if (!text) return {};
    return parse_ui_state(*text).value_or(UiState{});
}

std::expected<std::string, std::string> to_ui_state_text(const UiState& state) {
    platform::Json json = platform::Json::object();
    json["minimize_on_close"] = state.minimize_on_close;
    json["close_behavior_asked"] = state.close_behavior_asked;
    json["close_behavior"] =
        state.close_behavior ? platform::Json(*state.close_behavior) : platform::Json(nullptr);
    return platform::to_pretty_json(json);
}

std::expected<void, std::string> save_ui_state(const fs::path& file, const UiState& state) {
    if (auto folder = prepare_settings_folder(file); !folder) return folder;
    auto text = to_ui_state_text(state);
    if (!text) return std::unexpected(text.error());
    return platform::replace_file_atomically(file, *text);
}

std::string effective_close_behavior(const fs::path& file) {
    const UiState state = load_ui_state(file);
    if (state.close_behavior == "zone" || state.close_behavior == "quitter") {
        return *state.close_behavior;
    }
    return state.minimize_on_close ? "zone" : "quitter";
}

bool get_minimize_to_tray(const fs::path& file) {
    return load_ui_state(file).minimize_on_close;
}

std::expected<void, std::string> set_minimize_to_tray(const fs::path& file, bool enabled) {
    return update_ui_state(file, [&](UiState& state) { state.minimize_on_close = enabled; });
}

bool get_close_behavior_asked(const fs::path& file) {
    return load_ui_state(file).close_behavior_asked;
}

std::expected<void, std::string> set_close_behavior_asked(const fs::path& file, bool asked) {
    return update_ui_state(file, [&](UiState& state) { state.close_behavior_asked = asked; });
}

std::expected<void, std::string> reset_close_behavior_asked(const fs::path& file) {
    return set_close_behavior_asked(file, false);
}

std::string get_close_behavior(const fs::path& file) {
    return effective_close_behavior(file);
}

std::expected<std::string, std::string> set_close_behavior(const fs::path& file,
                                                           std::string_view mode) {
    const std::string normalized = mode == "zone" ? "zone" : "quitter";
    auto saved = update_ui_state(file, [&](UiState& state) {
        state.close_behavior = normalized;
        state.minimize_on_close = normalized == "zone";
    });
    if (!saved) return std::unexpected(saved.error());
    platform::print_out("[App] Comportement a la fermeture : {}", normalized);
    return normalized;
}

}  // namespace ordovan::config
