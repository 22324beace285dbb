// The user's interface choices kept in ui_state.json, above all what closing the main
// window does: hide to the notification area ("zone") or stop everything ("quitter").
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "editions/edition.h"

namespace ordovan::config {

struct UiState {
    bool minimize_on_close = false;
    bool close_behavior_asked = false;
    std::optional<std::string> close_behavior;

    bool operator==(const UiState&) const = default;
};

// ui_state.json beside config.json.
std::filesystem::path ui_state_path(const editions::EditionManifest& edition);
std::filesystem::path ui_state_path();

std::expected<UiState, std::string> parse_ui_state(std::string_view text);
std::expected<std::string, std::string> to_ui_state_text(const UiState& state);

// Defaults when the file is missing or damaged in any way.
UiState load_ui_state(const std::filesystem::path& file);
std::expected<void, std::string> save_ui_state(const std::filesystem::path& file,
                                               const UiState& state);

// "zone" or "quitter".
std::string effective_close_behavior(const std::filesystem::path& file);

// Bodies of the page commands; each setter reads the file, changes its fields, saves it.
bool get_minimize_to_tray(const std::filesystem::path& file);
std::expected<void, std::string> set_minimize_to_tray(const std::filesystem::path& file,
                                                      bool enabled);
bool get_close_behavior_asked(const std::filesystem::path& file);
std::expected<void, std::string> set_close_behavior_asked(const std::filesystem::path& file,
                                                          bool asked);
std::expected<void, std::string> reset_close_behavior_asked(const std::filesystem::path& file);
std::string get_close_behavior(const std::filesystem::path& file);
std::expected<std::string, std::string> set_close_behavior(const std::filesystem::path& file,
                                                           std::string_view mode);

}  // namespace ordovan::config
