// The page interface's file-system group: every path the user's account can reach. Bytes read
// are handed to the page by address; bytes to write travel as base64 text inside the JSON, or,
// when there are many, are taken by the web engine from a blob of the page.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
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

// The most a page writes at once from a blob.
inline constexpr std::uint64_t blob_write_limit = std::uint64_t{1} << 30;

// "writeFileFrom": the file to write and the blob of the calling page (of `page_origin`) that
// holds the bytes.
struct BlobWrite {
    std::filesystem::path target;
    std::string address;
};
std::expected<BlobWrite, std::string> blob_write(const platform::Json& arguments,
                                                 std::string_view page_origin);

// Puts the bytes the engine wrote to `written` into the target, in place as fs.writeFile does
// (its links and rights stay); `null`, or the failure in the fs group's words.
std::expected<platform::Json, std::string> finish_blob_write(const std::filesystem::path& written,
                                                             const std::filesystem::path& target);

// The failure of a write that never reached the target.
std::string write_failure(const std::filesystem::path& target, std::string_view reason);

}  // namespace ordovan::shell::page_api
