// The version of the page interface, window.ordovanShell, as pages ask for it. MAJOR.MINOR.PATCH:
// a new member, command or event raises MINOR; a change an existing page could notice raises
// MAJOR. docs/page-api.md lists what each version changed.
#pragma once

#include <string_view>

namespace ordovan::commands::page_api {

inline constexpr std::string_view interface_version = "1.1.0";

}  // namespace ordovan::commands::page_api
