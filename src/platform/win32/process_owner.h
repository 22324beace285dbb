// Whom a process runs for, as its access token says.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <expected>
#include <optional>
#include <string>

#include "platform/sweep_filter.h"

namespace ordovan::platform::win32 {

// The text of the token's user SID ("S-1-5-21-…"), or why it cannot be read.
std::expected<std::wstring, std::string> token_user_sid(HANDLE token);

// The session and user of the process (a handle with at least
// PROCESS_QUERY_LIMITED_INFORMATION); nothing when its token may not be read.
std::optional<ProcessOwner> process_owner(HANDLE process);

}  // namespace ordovan::platform::win32
#endif
