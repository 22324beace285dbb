// Which addresses a page may ask the system to open: mail, telephone and web addresses only.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ordovan::shell::page_api {

// Nothing when the address may be opened; otherwise the refusal the page receives.
std::expected<void, std::string> check_openable(std::string_view address);

}  // namespace ordovan::shell::page_api
