// The reference describes the registry as it is: one row per command in the registry's order,
// and every argument it lists read by the command under that key, of that kind, in that order.
#include "commands/command_reference.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "commands/command_registry.h"
#include "platform/json.h"
#include "support/command_caller.h"
#include "support/recording_shell.h"
#include "support/scoped_environment.h"

namespace ordovan::commands {
namespace {

using platform::Json;
using testing::rejected;

// A value the reader takes for the kind, and one it refuses with the named expectation.
struct KindSample {
    Json valid;
    Json wrong;
    std::string_view expected;
};

KindSample sample(ArgumentKind kind) {
    using enum ArgumentKind;
    switch (kind) {
        case string:
            return {"x", 5, "a string"};
        case boolean:
            return {true, "x", "a boolean"};
        case number:
            return {1.5, "x", "f64"};
        case int32:
            return {-3, "x", "i32"};
        case uint64:
            return {3, "x", "u64"};
        case string_list:
            return {Json::array({"x"}), 5, "a sequence"};
        case geometry:
            return {Json::array({0, 0, 300, 300}), 5, "an array of length 4"};
    }
    return {};
}

TEST(CommandReference, FollowsTheRegistryRowByRow) {
    const auto registry = command_table();
    const auto docs = command_docs();
    ASSERT_EQ(docs.size(), registry.size());
    for (std::size_t at = 0; at < registry.size(); ++at) {
        EXPECT_EQ(docs[at].name, registry[at].name) << "row " << at + 1;
    }
}

TEST(CommandReference, ExamplesAreJson) {
    for (const CommandDoc& doc : command_docs()) {
        EXPECT_TRUE(platform::parse_json_strict(doc.example)) << doc.name << ": " << doc.example;
    }
}

// Each listed argument, with the ones before it valid: given of the wrong kind, the command
// names it and its kind; left out when required, the command names it as missing. Either way
// the command stops there, before doing anything.
TEST(CommandReference, EachListedArgumentIsReadUnderItsKeyAndKind) {
    testing::IsolatedUserFolders folders;
    testing::RecordingShell shell;
    testing::CommandCaller caller(shell);
    for (const CommandDoc& doc : command_docs()) {
        Json before = Json::object();
        for (const ArgumentDoc& argument : doc.arguments) {
            const KindSample kind = sample(argument.kind);
            Json wrong = before;
            wrong[std::string(argument.key)] = kind.wrong;
            EXPECT_EQ(
                caller.call(std::string(doc.name), wrong.dump()),
                rejected(fmt::format("invalid args `{}` for command `{}`: invalid type: {}, "
                                     "expected {}",
                                     argument.key, doc.name,
                                     platform::describe_json_value(kind.wrong), kind.expected)));
            if (argument.presence == Presence::required) {
                EXPECT_EQ(caller.call(std::string(doc.name), before.dump()),
                          rejected(fmt::format("command {} missing required key {}", doc.name,
                                               argument.key)));
            }
            before[std::string(argument.key)] = kind.valid;
        }
    }
}

}  // namespace
}  // namespace ordovan::commands
