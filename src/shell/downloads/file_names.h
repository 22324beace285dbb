// The names downloads are saved under: made safe from what a page suggests, numbered so that
// nothing is overwritten, and the temporary name the bytes are written to first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ordovan::shell::downloads {

// The longest name kept, in bytes of UTF-8; below every system's limit of 255 with room for a
// number and the temporary name's additions.
inline constexpr std::size_t max_file_name_bytes = 200;

// The name of a download whose suggestion leaves nothing usable.
inline constexpr std::string_view default_file_name = "download";

// The last part of the suggested path, without characters a file name cannot or should not
// hold (controls, direction overrides, those Windows forbids), leading dots and spaces,
// trailing dots and spaces; a Windows device name gets a "_" in front; bounded by
// `max_file_name_bytes`, keeping a short extension; never empty.
std::string safe_file_name(std::string_view suggested);

// "report.csv", 2 → "report (2).csv"; 0 leaves the name as it is.
std::string numbered_file_name(std::string_view name, int number);

// The name the bytes are written under until they are complete: the name, a part unique to
// the download, and ".part".
std::string temporary_file_name(std::string_view name, std::string_view unique);

}  // namespace ordovan::shell::downloads
