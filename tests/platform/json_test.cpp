#include "platform/json.h"

#include <gtest/gtest.h>

namespace ordovan::platform {
namespace {

TEST(ParseJsonStrict, AcceptsAndRefuses) {
    struct Case {
        std::string_view text;
        std::string_view error;  // empty when the text is accepted
    };
    const Case cases[] = {
        {R"({"a": 1, "b": {"a": 2}})", ""},
        {R"([{"a": 1}, {"a": 2}])", ""},  // same key in sibling objects
        {R"({"a": {"x": 1}, "b": {"x": 2}})", ""},
        {R"({"a": 1, "a": 2})", "duplicate key `a`"},
        {R"({"outer": {"k": 1, "k": 1}})", "duplicate key `k`"},
        {R"([{"k": 1, "k": 2}])", "duplicate key `k`"},
        {"", "parse error"},
        {"{", "parse error"},
        {"{\"a\": \"\xC3\"}", "parse error"},  // invalid UTF-8 in a string
        {"{\"a\": 1} trailing", "parse error"},
    };
    for (const Case& c : cases) {
        auto parsed = parse_json_strict(c.text);
        if (c.error.empty()) {
            EXPECT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
        } else {
            ASSERT_FALSE(parsed.has_value()) << c.text;
            EXPECT_TRUE(parsed.error().starts_with(c.error)) << parsed.error();
            EXPECT_FALSE(parsed.error().starts_with("[json.exception")) << parsed.error();
        }
    }
}

TEST(ParseJsonStrict, KeepsKeyOrder) {
    auto parsed = parse_json_strict(R"({"z": 1, "a": 2, "m": 3})");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->dump(), R"({"z":1,"a":2,"m":3})");
}

TEST(ToPrettyJson, TwoSpaceIndentInsertionOrderAndUtf8) {
    Json value = Json::object();
    value["language"] = "fr";
    value["network_mode"] = "standard";
    value["note"] = "\xC3\xA9t\xC3\xA9";
    EXPECT_EQ(to_pretty_json(value).value(),
              "{\n  \"language\": \"fr\",\n  \"network_mode\": \"standard\",\n"
              "  \"note\": \"\xC3\xA9t\xC3\xA9\"\n}");
    EXPECT_FALSE(to_pretty_json(Json("\xFF")).has_value());
}

TEST(ReadMembers, KindsMissingAndNull) {
    const Json object = parse_json_strict(
                            R"({"s": "text", "b": true, "n": 3, "z": null,
                                "list": ["a", "b"], "mixed": ["a", 1]})")
                            .value();
    EXPECT_EQ(read_string(object, "s").value(), "text");
    EXPECT_EQ(read_string(object, "missing").value(), std::nullopt);
    EXPECT_EQ(read_string(object, "z", NullMeans::absent).value(), std::nullopt);
    EXPECT_EQ(read_string(object, "z").error(),
              "invalid type for `z`: expected a string, found null");
    EXPECT_EQ(read_string(object, "n").error(),
              "invalid type for `n`: expected a string, found number");
    EXPECT_EQ(read_bool(object, "b").value(), true);
    EXPECT_EQ(read_bool(object, "s").error(),
              "invalid type for `s`: expected a boolean, found string");
    EXPECT_EQ(read_string_list(object, "list").value(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(read_string_list(object, "z", NullMeans::absent).value(), std::nullopt);
    EXPECT_FALSE(read_string_list(object, "mixed").has_value());
    EXPECT_FALSE(read_string_list(object, "s").has_value());
    EXPECT_EQ(require_object(Json::array()).error(), "expected a JSON object, found array");
}

}  // namespace
}  // namespace ordovan::platform
