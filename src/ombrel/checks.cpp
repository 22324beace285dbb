#include "ombrel/checks.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "ombrel/text.h"

namespace ordovan::ombrel {

namespace {

constexpr std::array<std::string_view, 3> profiles{"core", "identification", "extended"};

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::expected<void, std::string> check_profile(const std::optional<std::string>& profil) {
    if (profil && std::ranges::find(profiles, *profil) == profiles.end()) {
        return std::unexpected(fmt::format("Profil inconnu : {}", *profil));
    }
    return {};
}

std::expected<Engine, std::string> check_engine(const std::optional<std::string>& moteur) {
    if (!moteur || *moteur == native_engine_word) return Engine::native;
    if (*moteur == nexus_engine_word) return Engine::nexus;
    return std::unexpected(fmt::format("Moteur inconnu : {}", *moteur));
}

std::expected<std::string, std::string> check_diagnostic_code(std::string_view code) {
    const std::string_view trimmed = trim_white_space(code);
    const bool valid = trimmed.size() == 5 && trimmed.starts_with("MR") &&
                       std::ranges::all_of(trimmed.substr(2), is_ascii_digit);
    if (!valid) return std::unexpected(fmt::format("Code de diagnostic invalide : {}", trimmed));
    return std::string(trimmed);
}

}  // namespace ordovan::ombrel
