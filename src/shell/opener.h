// Which addresses a page may ask the system to open: mail, telephone and web addresses only.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace ordovan::shell {

// Longer addresses are refused before they are looked at; no real link comes near it.
inline constexpr std::size_t max_openable_length = 32 * 1024;

// Nothing when the address may be opened; otherwise the refusal the page receives.
std::expected<void, std::string> check_openable(std::string_view address);

// The refusal of an address that passes the check but is not one the system could open (a
// space in its host, a NUL): it is not handed over as anything else.
std::string unparsable_refusal(std::string_view address);

}  // namespace ordovan::shell
