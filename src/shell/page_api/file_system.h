// The page interface's file-system group: every path the user's account can reach. Bytes
// travel as base64 text inside the JSON; the page script turns them into a Uint8Array.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace ordovan::shell::page_api {

// `method` is the group's method name ("readTextFile", "mkdir", ...). Failures are the
// operating system's message with the operation and the path.
std::expected<platform::Json, std::string> call_file_system(std::string_view method,
                                                            const platform::Json& arguments);

}  // namespace ordovan::shell::page_api
