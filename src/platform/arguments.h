// Typed reads of a page command's JSON arguments, with the texts the page receives on failure.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace ordovan::platform {

// A window's place and size as the page sends it: [x, y, largeur, hauteur].
struct Geometry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const Geometry&) const = default;
};

// A view over one call's command name and argument object; both must outlive it.
//
// Each read looks up one key. A required key that is missing gives
// "command <name> missing required key <key>"; a value of the wrong kind gives
// "invalid args `<key>` for command `<name>`: <reason>". Optional keys that are missing or null
// read as nothing. A null argument object reads as an empty one; any other non-object fails
// every required read and leaves optional ones empty.
class Arguments {
public:
    Arguments(std::string_view command, const Json& arguments)
        : command_(command), arguments_(&arguments) {}

    std::string_view command() const { return command_; }
    // The argument object as it came.
    const Json& json() const { return *arguments_; }

    std::expected<std::string, std::string> string(std::string_view key) const;
    // A string that names a file (UTF-8), without the NUL character, which no system takes in a
    // path: a path holding one would name a shorter one.
    std::expected<std::string, std::string> path(std::string_view key) const;
    std::expected<bool, std::string> boolean(std::string_view key) const;
    // Any JSON number.
    std::expected<double, std::string> number(std::string_view key) const;
    // Integers only: a number written with a fraction or an exponent is refused, as are values
    // outside the type's range.
    std::expected<std::int32_t, std::string> int32(std::string_view key) const;
    std::expected<std::uint64_t, std::string> uint64(std::string_view key) const;
    std::expected<std::vector<std::string>, std::string> string_list(std::string_view key) const;

    std::expected<std::optional<std::string>, std::string> optional_string(
        std::string_view key) const;
    std::expected<std::optional<bool>, std::string> optional_boolean(std::string_view key) const;
    std::expected<std::optional<double>, std::string> optional_number(std::string_view key) const;
    // Optional; when given, an array of exactly four 32-bit integers.
    std::expected<std::optional<Geometry>, std::string> optional_geometry(
        std::string_view key) const;

private:
    std::string_view command_;
    const Json* arguments_;
};

// How a wrong value is named in the reasons: `string "yes"`, "integer `5`",
// "floating point `1.5`", "boolean `true`", "null", "sequence", "map". Long strings are cut.
std::string describe_json_value(const Json& value);

}  // namespace ordovan::platform
