// Tests of the typed reads of page command arguments and of their failure texts.
#include "platform/arguments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ordovan::platform {
namespace {

// Every read's outcome as one line: the value as JSON, "absent", or the error text, so that one
// table of cases serves every kind and a failure shows both sides readably.
std::string shown(const Json& value) {
    return "= " + value.dump();
}

std::string shown(const Geometry& geometry) {
    return shown(Json::array({geometry.x, geometry.y, geometry.width, geometry.height}));
}

template <typename T>
std::string shown(const T& value) {
    return shown(Json(value));
}

template <typename T>
std::string shown(const std::optional<T>& value) {
    return value ? shown(*value) : "absent";
}

template <typename T>
std::string shown(const std::expected<T, std::string>& outcome) {
    return outcome ? shown(*outcome) : outcome.error();
}

struct Case {
    const char* arguments;  // JSON text of the whole argument object
    std::string outcome;
};

// Reads key "k" of command "demo" from each case's argument object.
template <typename Read>
void check(Read read, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Json arguments = Json::parse(c.arguments);
        const Arguments view("demo", arguments);
        EXPECT_EQ(shown(read(view, "k")), c.outcome) << c.arguments;
    }
}

const std::string missing = "command demo missing required key k";

std::string invalid(std::string_view reason) {
    return "invalid args `k` for command `demo`: " + std::string(reason);
}

TEST(ArgumentReader, String) {
    check(std::mem_fn(&Arguments::string),
          {
              {R"({"k": "a/b.txt"})", R"(= "a/b.txt")"},
              {R"({"k": ""})", R"(= "")"},
              {R"({"k": "été"})", R"(= "été")"},
              {R"({})", missing},
              {R"({"K": "x"})", missing},
              {R"({"k": null})", invalid("invalid type: null, expected a string")},
              {R"({"k": 5})", invalid("invalid type: integer `5`, expected a string")},
              {R"({"k": -5})", invalid("invalid type: integer `-5`, expected a string")},
              {R"({"k": 1.5})", invalid("invalid type: floating point `1.5`, expected a string")},
              {R"({"k": true})", invalid("invalid type: boolean `true`, expected a string")},
              {R"({"k": ["x"]})", invalid("invalid type: sequence, expected a string")},
              {R"({"k": {"x": 1}})", invalid("invalid type: map, expected a string")},
          });
}

TEST(ArgumentReader, Path) {
    check(std::mem_fn(&Arguments::path),
          {
              {R"({"k": "/home/été/a b.txt"})", R"(= "/home/été/a b.txt")"},
              {R"({"k": "/tmp/target\u0000/other"})",
               invalid(R"(invalid value: string "/tmp/target\u0000/other", expected a path )"
                       "without a NUL character")},
              {R"({})", missing},
              {R"({"k": 5})", invalid("invalid type: integer `5`, expected a string")},
          });
}

TEST(ArgumentReader, Boolean) {
    check(std::mem_fn(&Arguments::boolean),
          {
              {R"({"k": true})", "= true"},
              {R"({"k": false})", "= false"},
              {R"({})", missing},
              {R"({"k": null})", invalid("invalid type: null, expected a boolean")},
              {R"({"k": "yes"})", invalid(R"(invalid type: string "yes", expected a boolean)")},
              {R"({"k": "true"})", invalid(R"(invalid type: string "true", expected a boolean)")},
              {R"({"k": 1})", invalid("invalid type: integer `1`, expected a boolean")},
              {R"({"k": 0})", invalid("invalid type: integer `0`, expected a boolean")},
          });
}

TEST(ArgumentReader, Number) {
    check(std::mem_fn(&Arguments::number),
          {
              {R"({"k": 1.25})", "= 1.25"},
              {R"({"k": 3})", "= 3.0"},
              {R"({"k": -7})", "= -7.0"},
              {R"({"k": 0})", "= 0.0"},
              {R"({"k": 1e308})", "= 1e+308"},
              {R"({"k": 18446744073709551615})", "= 1.8446744073709552e+19"},
              {R"({})", missing},
              {R"({"k": null})", invalid("invalid type: null, expected f64")},
              {R"({"k": "2"})", invalid(R"(invalid type: string "2", expected f64)")},
              {R"({"k": false})", invalid("invalid type: boolean `false`, expected f64")},
          });
}

TEST(ArgumentReader, SignedThirtyTwoBitInteger) {
    check(
        std::mem_fn(&Arguments::int32),
        {
            {R"({"k": 0})", "= 0"},
            {R"({"k": -1})", "= -1"},
            {R"({"k": 2147483647})", "= 2147483647"},
            {R"({"k": -2147483648})", "= -2147483648"},
            {R"({"k": 2147483648})", invalid("invalid value: integer `2147483648`, expected i32")},
            {R"({"k": -2147483649})",
             invalid("invalid value: integer `-2147483649`, expected i32")},
            {R"({"k": 18446744073709551615})",
             invalid("invalid value: integer `18446744073709551615`, expected i32")},
            {R"({"k": 1.5})", invalid("invalid type: floating point `1.5`, expected i32")},
            {R"({"k": 3.0})", invalid("invalid type: floating point `3.0`, expected i32")},
            {R"({"k": 1e3})", invalid("invalid type: floating point `1000.0`, expected i32")},
            {R"({})", missing},
            {R"({"k": null})", invalid("invalid type: null, expected i32")},
            {R"({"k": "12"})", invalid(R"(invalid type: string "12", expected i32)")},
        });
}

TEST(ArgumentReader, UnsignedSixtyFourBitInteger) {
    check(std::mem_fn(&Arguments::uint64),
          {
              {R"({"k": 0})", "= 0"},
              {R"({"k": 42})", "= 42"},
              {R"({"k": 18446744073709551615})", "= 18446744073709551615"},
              {R"({"k": -1})", invalid("invalid value: integer `-1`, expected u64")},
              {R"({"k": -9223372036854775808})",
               invalid("invalid value: integer `-9223372036854775808`, expected u64")},
              // One past the largest: the JSON reader can only keep it as a floating point.
              {R"({"k": 18446744073709551616})",
               invalid("invalid type: floating point `1.8446744073709552e+19`, expected u64")},
              {R"({"k": 2.5})", invalid("invalid type: floating point `2.5`, expected u64")},
              {R"({"k": -0.0})", invalid("invalid type: floating point `-0.0`, expected u64")},
              {R"({})", missing},
              {R"({"k": null})", invalid("invalid type: null, expected u64")},
              {R"({"k": "7"})", invalid(R"(invalid type: string "7", expected u64)")},
          });
}

TEST(ArgumentReader, ListOfStrings) {
    check(std::mem_fn(&Arguments::string_list),
          {
              {R"({"k": ["a", "b", "a"]})", R"(= ["a","b","a"])"},
              {R"({"k": []})", "= []"},
              {R"({"k": [""]})", R"(= [""])"},
              {R"({})", missing},
              {R"({"k": null})", invalid("invalid type: null, expected a sequence")},
              {R"({"k": "a"})", invalid(R"(invalid type: string "a", expected a sequence)")},
              {R"({"k": {"0": "a"}})", invalid("invalid type: map, expected a sequence")},
              {R"({"k": ["a", 1]})", invalid("invalid type: integer `1`, expected a string")},
              {R"({"k": [null]})", invalid("invalid type: null, expected a string")},
              {R"({"k": [["a"]]})", invalid("invalid type: sequence, expected a string")},
          });
}

TEST(ArgumentReader, OptionalString) {
    check(std::mem_fn(&Arguments::optional_string),
          {
              {R"({"k": "profil"})", R"(= "profil")"},
              {R"({"k": ""})", R"(= "")"},
              {R"({})", "absent"},
              {R"({"k": null})", "absent"},
              {R"({"k": 0})", invalid("invalid type: integer `0`, expected a string")},
              {R"({"k": false})", invalid("invalid type: boolean `false`, expected a string")},
          });
}

TEST(ArgumentReader, OptionalBoolean) {
    check(std::mem_fn(&Arguments::optional_boolean),
          {
              {R"({"k": true})", "= true"},
              {R"({"k": false})", "= false"},
              {R"({})", "absent"},
              {R"({"k": null})", "absent"},
              {R"({"k": "false"})", invalid(R"(invalid type: string "false", expected a boolean)")},
              {R"({"k": []})", invalid("invalid type: sequence, expected a boolean")},
          });
}

TEST(ArgumentReader, OptionalNumber) {
    check(std::mem_fn(&Arguments::optional_number),
          {
              {R"({"k": 1.5})", "= 1.5"},
              {R"({"k": 2})", "= 2.0"},
              {R"({"k": -0.25})", "= -0.25"},
              {R"({})", "absent"},
              {R"({"k": null})", "absent"},
              {R"({"k": "1.5"})", invalid(R"(invalid type: string "1.5", expected f64)")},
          });
}

TEST(ArgumentReader, OptionalGeometry) {
    const std::string length = "an array of length 4";
    check(std::mem_fn(&Arguments::optional_geometry),
          {
              {R"({"k": [10, 20, 800, 600]})", "= [10,20,800,600]"},
              {R"({"k": [-1920, -5, 0, 0]})", "= [-1920,-5,0,0]"},
              {R"({"k": [2147483647, -2147483648, 2147483647, -2147483648]})",
               "= [2147483647,-2147483648,2147483647,-2147483648]"},
              {R"({})", "absent"},
              {R"({"k": null})", "absent"},
              {R"({"k": []})", invalid("invalid length 0, expected " + length)},
              {R"({"k": [1, 2, 3]})", invalid("invalid length 3, expected " + length)},
              {R"({"k": [1, 2, 3, 4, 5]})", invalid("invalid length 5, expected " + length)},
              {R"({"k": [1, 2, 3, 2147483648]})",
               invalid("invalid value: integer `2147483648`, expected i32")},
              {R"({"k": [1, 2, 3.5, 4]})",
               invalid("invalid type: floating point `3.5`, expected i32")},
              {R"({"k": [1, "2", 3, 4]})", invalid(R"(invalid type: string "2", expected i32)")},
              {R"({"k": [1, 2, 3, null]})", invalid("invalid type: null, expected i32")},
              {R"({"k": {"x": 1}})", invalid("invalid type: map, expected " + length)},
              {R"({"k": "1,2,3,4"})",
               invalid(R"(invalid type: string "1,2,3,4", expected )" + length)},
          });
}

// The argument object itself: null is an empty object; any other non-object fails required
// reads and leaves optional ones empty.
TEST(ArgumentReader, ArgumentObjectThatIsNotAnObject) {
    struct ObjectCase {
        const char* arguments;
        std::string required;
        std::string optional;
    };
    const ObjectCase cases[] = {
        {"null", missing, "absent"},
        {"{}", missing, "absent"},
        {R"(["a"])", invalid("invalid type: sequence, expected a map"), "absent"},
        {R"("k")", invalid(R"(invalid type: string "k", expected a map)"), "absent"},
        {"7", invalid("invalid type: integer `7`, expected a map"), "absent"},
        {"true", invalid("invalid type: boolean `true`, expected a map"), "absent"},
    };
    for (const ObjectCase& c : cases) {
        const Json arguments = Json::parse(c.arguments);
        const Arguments view("demo", arguments);
        EXPECT_EQ(shown(view.string("k")), c.required) << c.arguments;
        EXPECT_EQ(shown(view.uint64("k")), c.required) << c.arguments;
        EXPECT_EQ(shown(view.optional_string("k")), c.optional) << c.arguments;
        EXPECT_EQ(shown(view.optional_geometry("k")), c.optional) << c.arguments;
    }
}

TEST(ArgumentReader, TextsNameTheCommandAndKeyAsGiven) {
    const Json arguments = Json::parse(R"({"editionId": 3})");
    const Arguments view("switch_edition", arguments);
    EXPECT_EQ(view.string("editionId").error(),
              "invalid args `editionId` for command `switch_edition`: "
              "invalid type: integer `3`, expected a string");
    EXPECT_EQ(view.string("edition_id").error(),
              "command switch_edition missing required key edition_id");
}

TEST(DescribeJsonValue, ShowsWrongValuesBriefly) {
    const std::string forty(40, 'a');
    std::string forty_accents;
    for (int i = 0; i < 40; ++i)
        forty_accents += "é";
    struct DescribeCase {
        Json value;
        std::string text;
    };
    const DescribeCase cases[] = {
        {Json(forty), "string \"" + forty + "\""},
        {Json(forty + "b"), "string \"" + forty + "...\""},
        // Cut between characters, never inside one.
        {Json(forty_accents + "é"), "string \"" + forty_accents + "...\""},
        {Json("say \"hi\"\n\\"), R"(string "say \"hi\"\n\\")"},
        {Json("bad \xFF byte"), "string \"bad \xEF\xBF\xBD byte\""},
        {Json(0.1), "floating point `0.1`"},
        {Json(-2.0), "floating point `-2.0`"},
        {Json(1e100), "floating point `1e+100`"},
        {Json(std::uint64_t{18446744073709551615u}), "integer `18446744073709551615`"},
        {Json(std::int64_t{-3}), "integer `-3`"},
        {Json(false), "boolean `false`"},
        {Json(nullptr), "null"},
        {Json::array({1, 2}), "sequence"},
        {Json::object(), "map"},
    };
    for (const DescribeCase& c : cases) {
        EXPECT_EQ(describe_json_value(c.value), c.text) << c.text;
    }
}

}  // namespace
}  // namespace ordovan::platform
