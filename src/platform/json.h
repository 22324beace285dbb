// The one strict JSON reader and pretty writer of the shell's own files.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace ordovan::platform {

// Keys keep the order in which they were inserted or read.
using Json = nlohmann::ordered_json;

// Parses one JSON document. Refuses what nlohmann refuses (syntax, invalid UTF-8) and, unlike
// it, an object that names a key twice.
std::expected<Json, std::string> parse_json_strict(std::string_view text);

// Two-space indent, keys in their order; fails on text that is not valid UTF-8.
std::expected<std::string, std::string> to_pretty_json(const Json& value);
// One line, no spaces; fails like to_pretty_json.
std::expected<std::string, std::string> to_compact_json(const Json& value);

// Typed reads of one member of an object. A missing key reads as nothing; a value of another
// kind is an error naming the key and both kinds.
enum class NullMeans { absent, wrong_kind };

std::expected<void, std::string> require_object(const Json& value);
std::expected<std::optional<std::string>, std::string> read_string(
    const Json& object, std::string_view key, NullMeans null = NullMeans::wrong_kind);
std::expected<std::optional<bool>, std::string> read_bool(const Json& object, std::string_view key);
std::expected<std::optional<std::vector<std::string>>, std::string> read_string_list(
    const Json& object, std::string_view key, NullMeans null = NullMeans::wrong_kind);

}  // namespace ordovan::platform
