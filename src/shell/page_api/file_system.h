// The page interface's file-system group: every path the user's account can reach. Bytes to
// write travel as base64 text inside the JSON; bytes read are handed to the page by address.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "shell/page_api/file_handoff.h"

namespace ordovan::shell::page_api {

// `method` is the group's method name ("readTextFile", "mkdir", ...), except "readFile".
// Failures are the operating system's message with the operation and the path.
std::expected<platform::Json, std::string> call_file_system(std::string_view method,
                                                            const platform::Json& arguments);

// "readFile": the file's bytes put in the hand-over for `owner`, after room for its size was
// reserved there; the name of their address, or the failure in the same words as the other
// methods ("fs.readFile failed: REASON" when the hand-over has no room or the page has gone).
std::expected<std::string, std::string> hand_over_file(const platform::Json& arguments,
                                                       FileHandoff& handoff, HandoffOwner owner);

}  // namespace ordovan::shell::page_api
