// Fills the @NAME@ placeholders of a template file's text.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ordovan::reference {

using Fillings = std::vector<std::pair<std::string_view, std::string>>;

// Every placeholder named must be there exactly once.
std::expected<std::string, std::string> fill_template(std::string text, const Fillings& fillings);

}  // namespace ordovan::reference
