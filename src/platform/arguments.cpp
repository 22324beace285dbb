// Typed reads of a page command's JSON arguments, with the texts the page receives on failure.
#include "platform/arguments.h"

#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

namespace ordovan::platform {

namespace {

template <typename T>
using Read = std::expected<T, std::string>;

// Enough of a wrong string for the page's author to recognise it; reasons stay one short line.
constexpr std::size_t shown_string_code_points = 40;

std::string missing_key(std::string_view command, std::string_view key) {
    return fmt::format("command {} missing required key {}", command, key);
}

std::string invalid_args(std::string_view command, std::string_view key, std::string_view why) {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, why);
}

std::string invalid_type(const Json& found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", describe_json_value(found), expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", describe_json_value(found), expected);
}

// The first `limit` code points of UTF-8 text, and whether anything was left out.
std::pair<std::string_view, bool> leading_code_points(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts_code_point = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts_code_point && seen++ == limit) return {text.substr(0, at), true};
    }
    return {text, false};
}

std::string describe_string(const std::string& text) {
    const auto [shown, cut] = leading_code_points(text, shown_string_code_points);
    // Replacing bad bytes keeps the reason printable whatever the page sent.
    std::string quoted =
        Json(std::string(shown)).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (cut) quoted.insert(quoted.size() - 1, "...");
    return "string " + quoted;
}

std::string describe_float(double value) {
    std::string text = fmt::format("{}", value);
    // A whole float still shows that it was written as one, so "3.0" does not read as "3".
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return fmt::format("floating point `{}`", text);
}

Read<std::string> to_string(const Json& value) {
    if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
    return value.get<std::string>();
}

Read<std::string> to_path(const Json& value) {
    auto text = to_string(value);
    if (text && text->find('\0') != std::string::npos) {
        return std::unexpected(invalid_value(value, "a path without a NUL character"));
    }
    return text;
}

Read<bool> to_boolean(const Json& value) {
    if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
    return value.get<bool>();
}

Read<double> to_number(const Json& value) {
    if (!value.is_number()) return std::unexpected(invalid_type(value, "f64"));
    return value.get<double>();
}

template <typename Integer>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<Integer, std::int32_t>) return "i32";
    if constexpr (std::is_same_v<Integer, std::uint64_t>) return "u64";
}

template <typename Integer>
Read<Integer> to_integer(const Json& value) {
    constexpr std::string_view expected = integer_name<Integer>();
    // nlohmann keeps non-negative integers as unsigned and negative ones as signed.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (!std::in_range<Integer>(number)) return std::unexpected(invalid_value(value, expected));
        return static_cast<Integer>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (!std::in_range<Integer>(number)) return std::unexpected(invalid_value(value, expected));
        return static_cast<Integer>(number);
    }
    return std::unexpected(invalid_type(value, expected));
}

Read<std::vector<std::string>> to_string_list(const Json& value) {
    if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const Json& item : value) {
        auto text = to_string(item);
        if (!text) return std::unexpected(text.error());
        items.push_back(std::move(*text));
    }
    return items;
}

Read<Geometry> to_geometry(const Json& value) {
    constexpr std::string_view expected = "an array of length 4";
    if (!value.is_array()) return std::unexpected(invalid_type(value, expected));
    if (value.size() != 4) {
        return std::unexpected(
            fmt::format("invalid length {}, expected {}", value.size(), expected));
    }
    std::int32_t numbers[4];
    for (std::size_t at = 0; at < 4; ++at) {
        auto number = to_integer<std::int32_t>(value[at]);
        if (!number) return std::unexpected(number.error());
        numbers[at] = *number;
    }
    return Geometry{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// The member named `key`, or null when the object lacks it.
const Json* find_member(const Json& object, std::string_view key) {
    const auto member = object.find(key);
    return member == object.end() ? nullptr : &*member;
}

template <typename Convert>
auto read_required(std::string_view command, const Json& arguments, std::string_view key,
                   Convert convert) -> std::invoke_result_t<Convert, const Json&> {
    const Json* value = nullptr;
    if (arguments.is_object()) {
        value = find_member(arguments, key);
    } else if (!arguments.is_null()) {
        return std::unexpected(invalid_args(command, key, invalid_type(arguments, "a map")));
    }
    if (value == nullptr) return std::unexpected(missing_key(command, key));
    auto converted = convert(*value);
    if (!converted) return std::unexpected(invalid_args(command, key, converted.error()));
    return converted;
}

template <typename Convert>
auto read_optional(std::string_view command, const Json& arguments, std::string_view key,
                   Convert convert)
    -> Read<std::optional<typename std::invoke_result_t<Convert, const Json&>::value_type>> {
    if (!arguments.is_object()) return std::nullopt;
    const Json* value = find_member(arguments, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    auto converted = convert(*value);
    if (!converted) return std::unexpected(invalid_args(command, key, converted.error()));
    return std::move(*converted);
}

}  // namespace

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return describe_string(value.get_ref<const std::string&>());
        case Json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_float:
            return describe_float(value.get<double>());
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        default:
            return value.type_name();
    }
}

std::expected<std::string, std::string> Arguments::string(std::string_view key) const {
    return read_required(command_, *arguments_, key, to_string);
}

std::expected<std::string, std::string> Arguments::path(std::string_view key) const {
    return read_required(command_, *arguments_, key, to_path);
}

std::expected<bool, std::string> Arguments::boolean(std::string_view key) const {
    return read_required(command_, *arguments_, key, to_boolean);
}

std::expected<double, std::string> Arguments::number(std::string_view key) const {
    return read_required(command_, *arguments_, key, to_number);
}

std::expected<std::int32_t, std::string> Arguments::int32(std::string_view key) const {
    return read_required(command_, *arguments_, key, to_integer<std::int32_t>);
}

std::expected<std::uint64_t, std::string> Arguments::uint64(std::string_view key) const {
    return read_required(command_, *arguments_, key, to_integer<std::uint64_t>);
}

std::expected<std::vector<std::string>, std::string> Arguments::string_list(
    std::string_view key) const {
    return read_required(command_, *arguments_, key, to_string_list);
}

std::expected<std::optional<std::string>, std::string> Arguments::optional_string(
    std::string_view key) const {
    return read_optional(command_, *arguments_, key, to_string);
}

std::expected<std::optional<bool>, std::string> Arguments::optional_boolean(
    std::string_view key) const {
    return read_optional(command_, *arguments_, key, to_boolean);
}

std::expected<std::optional<double>, std::string> Arguments::optional_number(
    std::string_view key) const {
    return read_optional(command_, *arguments_, key, to_number);
}

std::expected<std::optional<Geometry>, std::string> Arguments::optional_geometry(
    std::string_view key) const {
    return read_optional(command_, *arguments_, key, to_geometry);
}

}  // namespace ordovan::platform
