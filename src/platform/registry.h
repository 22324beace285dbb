// String values of the Windows registry; elsewhere, a small file store of the same shape.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace ordovan::platform {

enum class Hive {
    current_user,   // read and written
    local_machine,  // read only
};

struct RegistryError {
    enum class Kind {
        missing,     // the key or the value does not exist
        unreadable,  // it exists but cannot be read (access, damaged store, not a string)
    };
    Kind kind;
    std::string message;
};

// Keys are written Windows-style, components separated by backslashes ("Software\Ordovan").
std::expected<std::string, RegistryError> read_registry_string(Hive hive, std::string_view key,
                                                               std::string_view value_name);

// Creates the current user's key if needed and sets one string value in it.
std::expected<void, std::string> write_registry_string(std::string_view key,
                                                       std::string_view value_name,
                                                       std::string_view value);

}  // namespace ordovan::platform
