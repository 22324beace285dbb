// The checks a tool command makes on the page's values before any work.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::ombrel {

enum class Engine {
    native,  // the tool's own run step
    nexus,   // the backend's Davaz service
};

// The word the page sends in `moteur` for the tool's own engine; absent means the same.
inline constexpr std::string_view native_engine_word = "natif";
inline constexpr std::string_view nexus_engine_word = "nexus";

// Absent, or exactly "core", "identification" or "extended"; otherwise
// "Profil inconnu : <value as sent>".
std::expected<void, std::string> check_profile(const std::optional<std::string>& profil);

// Otherwise "Moteur inconnu : <value as sent>".
std::expected<Engine, std::string> check_engine(const std::optional<std::string>& moteur);

// The code trimmed, when it is "MR" and three ASCII digits; otherwise
// "Code de diagnostic invalide : <trimmed code>".
std::expected<std::string, std::string> check_diagnostic_code(std::string_view code);

}  // namespace ordovan::ombrel
