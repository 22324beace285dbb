#include "ombrel/pins.h"

#include "ombrel/text.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

void Pin::set(const std::optional<std::string>& value) {
    std::optional<std::string> kept;
    if (value && !is_blank(*value)) kept = *value;
    std::lock_guard guard(lock_);
    value_ = std::move(kept);
}

std::optional<std::string> Pin::get() const {
    std::lock_guard guard(lock_);
    return value_;
}

Pin& pinned_path() {
    static Pin pin;
    return pin;
}

Pin& pinned_root() {
    static Pin pin;
    return pin;
}

std::optional<std::filesystem::path> configured_value(const Pin& pin, std::string_view variable) {
    if (auto pinned = pin.get()) return platform::path_from_utf8(*pinned);
    auto value = text_variable(variable);
    if (!value || is_blank(*value)) return std::nullopt;
    return platform::path_from_utf8(*value);
}

std::optional<std::filesystem::path> configured_tool_path() {
    return configured_value(pinned_path(), "ORDOVAN_OMBREL_PATH");
}

std::optional<std::filesystem::path> configured_root() {
    return configured_value(pinned_root(), "OMBREL_HOME");
}

void ombrel_epingler(const std::optional<std::string>& chemin,
                     const std::optional<std::string>& racine) {
    pinned_path().set(chemin);
    pinned_root().set(racine);
}

}  // namespace ordovan::ombrel
