// The page interface's file-system group: every path the user's account can reach. Bytes to
// write travel as base64 text inside the JSON; bytes read are handed to the page by address.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace ordovan::shell::page_api {

// `method` is the group's method name ("readTextFile", "mkdir", ...), except "readFile".
// Failures are the operating system's message with the operation and the path.
std::expected<platform::Json, std::string> call_file_system(std::string_view method,
                                                            const platform::Json& arguments);

// The bytes "readFile" answers with, and its failures in the same words.
std::expected<std::string, std::string> read_file_bytes(const platform::Json& arguments);

}  // namespace ordovan::shell::page_api
