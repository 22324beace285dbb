// The tool's reference databases (".mrdb" files): the folder under the configured root, else
// the folder beside the tool.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "ombrel/records.h"

namespace ordovan::ombrel {

// The first of <configured root>/databases and <tool's folder>/databases that holds at least
// one database, with its names sorted by their UTF-8 bytes. Never fails: folders that cannot
// be listed and entries that cannot be read are passed over.
OmbrelBases ombrel_bases();

// Whether the name's extension is exactly "mrdb": the part after its last ".", where a name
// whose only "." is its first character has none.
bool is_database_name(std::string_view name);

}  // namespace ordovan::ombrel
