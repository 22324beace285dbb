// The TypeScript definitions of window.ordovanShell, from their template.
#pragma once

#include <expected>
#include <string>

namespace ordovan::reference {

std::expected<std::string, std::string> typescript_definitions(std::string template_text);

}  // namespace ordovan::reference
