// Text of the core (UTF-8 std::string_view) as Qt takes it.
#pragma once

#include <QLatin1String>
#include <QString>

#include <filesystem>
#include <string_view>

#include "platform/paths.h"

namespace ordovan::shell::qt {

inline QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A path of the core as Qt takes it.
inline QString path_text(const std::filesystem::path& path) {
    return to_qstring(platform::path_to_utf8(path));
}

// For the ASCII names of the core (schemes, hosts), compared without a copy.
inline QLatin1String latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace ordovan::shell::qt
