#include "platform/json.h"

#include <set>

#include <fmt/format.h>

namespace ordovan::platform {

namespace {

struct DuplicateKey {
    std::string key;
};

// nlohmann prefixes its messages with "[json.exception.kind.N] "; the rest reads well alone.
std::string without_exception_tag(const char* message) {
    std::string_view text(message);
    if (text.starts_with("[json.exception.")) {
        if (const auto end = text.find("] "); end != std::string_view::npos) {
            text.remove_prefix(end + 2);
        }
    }
    return std::string(text);
}

const char* kind_name(const Json& value) {
    if (value.is_number()) return "number";
    return value.type_name();
}

std::string wrong_kind(std::string_view key, std::string_view expected, const Json& found) {
    return fmt::format("invalid type for `{}`: expected {}, found {}", key, expected,
                       kind_name(found));
}

}  // namespace

std::expected<Json, std::string> parse_json_strict(std::string_view text) {
    std::vector<std::set<std::string>> open_objects;
    auto reject_duplicates = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
                open_objects.emplace_back();
                break;
            case Json::parse_event_t::object_end:
                open_objects.pop_back();
                break;
            case Json::parse_event_t::key:
                if (!open_objects.back().insert(parsed.get<std::string>()).second) {
                    throw DuplicateKey{parsed.get<std::string>()};
                }
                break;
            default:
                break;
        }
        return true;
    };
    try {
        return Json::parse(text.begin(), text.end(), reject_duplicates);
    } catch (const DuplicateKey& duplicate) {
        return std::unexpected(fmt::format("duplicate key `{}`", duplicate.key));
    } catch (const Json::exception& error) {
        return std::unexpected(without_exception_tag(error.what()));
    }
}

namespace {

std::expected<std::string, std::string> dump(const Json& value, int indent) {
    try {
        return value.dump(indent);
    } catch (const Json::exception& error) {
        return std::unexpected(without_exception_tag(error.what()));
    }
}

}  // namespace

std::expected<std::string, std::string> to_pretty_json(const Json& value) {
    return dump(value, 2);
}

std::expected<std::string, std::string> to_compact_json(const Json& value) {
    return dump(value, -1);
}

std::expected<void, std::string> require_object(const Json& value) {
    if (value.is_object()) return {};
    return std::unexpected(fmt::format("expected a JSON object, found {}", kind_name(value)));
}

std::expected<std::optional<std::string>, std::string> read_string(const Json& object,
                                                                   std::string_view key,
                                                                   NullMeans null) {
    const auto member = object.find(key);
    if (member == object.end()) return std::nullopt;
    if (member->is_null() && null == NullMeans::absent) return std::nullopt;
    if (!member->is_string()) return std::unexpected(wrong_kind(key, "a string", *member));
    return member->get<std::string>();
}

std::expected<std::optional<bool>, std::string> read_bool(const Json& object,
                                                          std::string_view key) {
    const auto member = object.find(key);
    if (member == object.end()) return std::nullopt;
    if (!member->is_boolean()) return std::unexpected(wrong_kind(key, "a boolean", *member));
    return member->get<bool>();
}

std::expected<std::optional<std::vector<std::string>>, std::string> read_string_list(
    const Json& object, std::string_view key, NullMeans null) {
    const auto member = object.find(key);
    if (member == object.end()) return std::nullopt;
    if (member->is_null() && null == NullMeans::absent) return std::nullopt;
    if (!member->is_array()) return std::unexpected(wrong_kind(key, "a list of strings", *member));
    std::vector<std::string> items;
    for (const Json& item : *member) {
        if (!item.is_string()) {
            return std::unexpected(wrong_kind(key, "a list of strings", item));
        }
        items.push_back(item.get<std::string>());
    }
    return items;
}

}  // namespace ordovan::platform
