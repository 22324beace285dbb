// What a message of a page's channel becomes before any command runs: refused, or the call the
// command handler gets.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/diagnostics.h"
#include "shell/handlers.h"
#include "support/recording_shell.h"

namespace ordovan::shell {
namespace {

struct Answer {
    bool ok;
    std::string payload;
    // Lets a test compare the whole list of answers at once, so an extra, missing or reordered
    // answer fails too.
    bool operator==(const Answer&) const = default;
};

class ChannelMessages : public ::testing::Test {
protected:
    testing::RecordingShell shell;
    ShellHandlers handlers;
    std::vector<CommandCall> handed;
    std::vector<Answer> answers;

    ChannelMessages() {
        // Keeps the call for the test to look at and replies at once, so both lists can be read as
        // soon as receive returns.
        handlers.command = [this](Shell&, CommandCall call, Reply reply) {
            handed.push_back(std::move(call));
            reply.resolve(platform::Json("ran"));
        };
    }

    // Sends one message whose name, window, origin and document are fixed; tests vary only the
    // grant, the argument text and the target. The refused address is filled in only without a
    // grant.
    void receive(bool granted, std::string arguments_json,
                 CallTarget target = CallTarget::command) {
        receive_channel_message(
            shell, handlers,
            {.call = {.name = "get_close_behavior",
                      .window_label = "main",
                      .target = target,
                      .page_origin = "http://localhost:8001",
                      .page_document = 7},
             .arguments_json = std::move(arguments_json),
             .granted = granted,
             .refused_page_address = granted ? std::string() : "https://elsewhere.example/"},
            Reply([this](bool ok, std::string payload) {
                answers.push_back({ok, std::move(payload)});
            }));
    }
};

TEST_F(ChannelMessages, AGrantedPagesCallReachesTheHandlerWhole) {
    receive(true, R"({"fenetre": "main"})");
    ASSERT_EQ(handed.size(), 1u);
    const CommandCall& call = handed[0];
    EXPECT_EQ(call.name, "get_close_behavior");
    EXPECT_EQ(call.arguments, platform::Json({{"fenetre", "main"}}));
    EXPECT_EQ(call.window_label, "main");
    EXPECT_EQ(call.target, CallTarget::command);
    EXPECT_EQ(call.page_origin, "http://localhost:8001");
    EXPECT_EQ(call.page_document, 7u);
    // A resolved payload is JSON text, so the string keeps its quotes; the refusals below are
    // plain text.
    EXPECT_EQ(answers, (std::vector<Answer>{{true, R"("ran")"}}));
}

TEST_F(ChannelMessages, RefusalsComeBeforeAnyCommand) {
    platform::CapturedLines lines;
    // The arguments are valid JSON here, so only the missing grant can cause the refusal. The
    // lines must already be captured at this point, since the refusal is logged during the call.
    receive(false, "{}");
    EXPECT_EQ(lines.error(),
              std::vector<std::string>{"[Security] Appel refuse : get_close_behavior "
                                       "depuis https://elsewhere.example/ (main)"});
    // Granted this time, so the message gets as far as the parsing of its arguments and fails
    // there.
    receive(true, "{not json");
    EXPECT_TRUE(handed.empty());
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], (Answer{false, "command channel not available to this page"}));
    EXPECT_FALSE(answers[1].ok);
    EXPECT_TRUE(answers[1].payload.starts_with("invalid arguments: ")) << answers[1].payload;
}

TEST_F(ChannelMessages, WithoutAHandlerNothingIsFound) {
    // Both messages are granted and well formed, which leaves the empty handler as the only reason
    // to refuse. The target then decides the wording.
    handlers.command = nullptr;
    receive(true, "{}");
    receive(true, "{}", CallTarget::page_interface);
    EXPECT_EQ(answers,
              (std::vector<Answer>{
                  {false, "command get_close_behavior not found"},
                  {false, "get_close_behavior is not a method of the shell's page interface"}}));
}

}  // namespace
}  // namespace ordovan::shell
