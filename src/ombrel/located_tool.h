// The tool location the operations need, or the page's text when there is none.
#pragma once

#include <expected>
#include <string>

#include "ombrel/discovery.h"

namespace ordovan::ombrel {

inline std::expected<ToolLocation, std::string> locate_for_operation() {
    auto location = locate_ombrel();
    if (!location) return std::unexpected("OMBREL est introuvable.");
    return std::move(*location);
}

}  // namespace ordovan::ombrel
