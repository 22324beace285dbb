// Tests of the page command registry: finding commands, argument failures, the answers of the
// registered commands against isolated user stores, and task commands on the worker pool.
#include "commands/command_registry.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "editions/known_editions.h"
#include "platform/diagnostics.h"
#include "support/command_caller.h"
#include "support/recording_shell.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::commands {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::Json;
using testing::IsolatedUserFolders;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Only keeps a broken dispatch from hanging the run; correct runs never wait this long.
constexpr auto patience = 30s;

using Answer = testing::CommandAnswer;
using testing::rejected;
using testing::resolved;

// Collects the answers given to the replies it hands out, with the thread that gave each.
class Answers {
public:
    struct Received {
        Answer answer;
        std::thread::id thread;
    };

    shell::Reply reply() const {
        return shell::Reply([shared = shared_](bool ok, std::string payload) {
            std::lock_guard guard(shared->lock);
            shared->received.push_back({{ok, std::move(payload)}, std::this_thread::get_id()});
            shared->arrived.notify_all();
        });
    }

    // What has arrived once `count` answers have, or when the patience runs out.
    std::vector<Received> wait_for(std::size_t count) const {
        std::unique_lock guard(shared_->lock);
        shared_->arrived.wait_for(guard, patience,
                                  [&] { return shared_->received.size() >= count; });
        return shared_->received;
    }

    std::vector<Received> now() const { return wait_for(0); }

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable arrived;
        std::vector<Received> received;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

class Registry : public ::testing::Test {
protected:
    IsolatedUserFolders folders;
    TempDir program;  // the first-launch files beside the program: none
    platform::CapturedLines lines;
    testing::RecordingShell shell;
    std::optional<commands::AppState> state{std::in_place,
                                            commands::SecurityToken::generate().value(),
                                            std::vector<std::string>{"--lab", "Ã©"}};
    editions::EditionManifest edition = editions::default_edition();
    fs::path data = folders.local() / "Ordovan";

    CommandContext context() {
        return {shell, *state,
                config::ConfigStores{data / "config.json", "Software\\Ordovan", program.path()},
                data / "ui_state.json", edition};
    }

    // Runs every queued and running task to its end.
    void finish_tasks() { state.reset(); }

    // Dispatches one call to the product's table and expects exactly one answer, given before
    // dispatch returns, as every command registered so far is immediate.
    Answer call(std::string name, std::string_view arguments = "null") {
        Answers answers;
        dispatch_command(context(), {name, Json::parse(arguments), "main"}, answers.reply());
        const auto received = answers.now();
        EXPECT_EQ(received.size(), 1u) << name << " " << arguments;
        return received.empty() ? Answer{} : received.front().answer;
    }
};

// A name given twice would leave the later row out of reach, a row without a body would end
// the process when called. The rows themselves, in order with their modes, are what the
// generated command reference shows.
TEST(RegistryTable, EachCommandHasANameOfItsOwnAndABody) {
    std::set<std::string_view> names;
    for (const CommandRow& row : command_table()) {
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " is given twice";
        EXPECT_TRUE(std::holds_alternative<CommandBody>(row.body) &&
                    std::get<CommandBody>(row.body) != nullptr)
            << row.name;
    }
}

TEST_F(Registry, NamesMatchExactly) {
    for (const char* name :
         {"Get_app_language", "GET_APP_LANGUAGE", "get_app_language ", " get_app_language",
          "get-app-language", "get_app_languag", "", "plugin:get_app_language"}) {
        EXPECT_EQ(call(name), rejected(fmt::format("command {} not found", name)));
    }
    EXPECT_FALSE(fs::exists(data)) << "an unknown name reached a body";
}

TEST_F(Registry, ArgumentFailuresOfTheRegisteredCommands) {
    struct Case {
        const char* name;
        const char* arguments;
        Answer answer;
    };
    const Case cases[] = {
        {"set_app_language", "{}",
         rejected("command set_app_language missing required key language")},
        {"set_app_language", "null",
         rejected("command set_app_language missing required key language")},
        {"set_app_language", R"({"Language": "en"})",
         rejected("command set_app_language missing required key language")},
        {"set_app_language", R"({"language": 3})",
         rejected("invalid args `language` for command `set_app_language`: "
                  "invalid type: integer `3`, expected a string")},
        {"set_app_language", R"(["en"])",
         rejected("invalid args `language` for command `set_app_language`: "
                  "invalid type: sequence, expected a map")},
        {"switch_edition", "{}", rejected("command switch_edition missing required key editionId")},
        {"switch_edition", R"({"edition_id": "ekkaro"})",
         rejected("command switch_edition missing required key editionId")},
        {"switch_edition", R"({"editionId": null})",
         rejected("invalid args `editionId` for command `switch_edition`: "
                  "invalid type: null, expected a string")},
        {"set_minimize_to_tray", R"({"enabled": "yes"})",
         rejected("invalid args `enabled` for command `set_minimize_to_tray`: "
                  R"(invalid type: string "yes", expected a boolean)")},
        {"set_minimize_to_tray", R"({"enabled": 1})",
         rejected("invalid args `enabled` for command `set_minimize_to_tray`: "
                  "invalid type: integer `1`, expected a boolean")},
        {"set_close_behavior_asked", R"({"asked": null})",
         rejected("invalid args `asked` for command `set_close_behavior_asked`: "
                  "invalid type: null, expected a boolean")},
        {"set_close_behavior_asked", "{}",
         rejected("command set_close_behavior_asked missing required key asked")},
        {"set_close_behavior", R"({"mode": ["zone"]})",
         rejected("invalid args `mode` for command `set_close_behavior`: "
                  "invalid type: sequence, expected a string")},
        {"set_close_behavior", R"({"behavior": "zone"})",
         rejected("command set_close_behavior missing required key mode")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.name, c.arguments), c.answer) << c.name << " " << c.arguments;
    }
    // No body ran: nothing was written to the stores.
    EXPECT_FALSE(fs::exists(data));
    EXPECT_TRUE(!fs::exists(folders.registry()) || fs::is_empty(folders.registry()));
}

TEST_F(Registry, ArgumentObjectIsIgnoredByCommandsWithoutArguments) {
    for (const char* arguments : {"null", "{}", R"({"enabled": "yes"})", "[1, 2]", R"("x")", "0"}) {
        EXPECT_EQ(call("get_close_behavior", arguments), resolved(R"("quitter")")) << arguments;
        EXPECT_EQ(call("get_minimize_to_tray", arguments), resolved("false")) << arguments;
    }
}

TEST_F(Registry, ExtraKeysAreIgnored) {
    EXPECT_EQ(call("set_close_behavior", R"({"Mode": "quitter", "mode": "zone", "extra": [1]})"),
              resolved(R"("zone")"));
    EXPECT_EQ(call("get_close_behavior"), resolved(R"("zone")"));
}

// Each setting the page sets reads back as it was set, each from stores of its own; where the
// step says, what the file then holds: the member `key` of `file`, or no file when `key` is
// empty.
TEST_F(Registry, SettingsReadBackAsTheyWereSet) {
    struct Step {
        std::string command;
        std::string arguments = "null";
        Answer answer;
        std::string file = {};
        std::string key = {};
        Json stored = nullptr;
    };
    struct Case {
        const char* setting;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"close behaviour",
         {{"get_close_behavior", "null", resolved(R"("quitter")")},
          {"set_close_behavior", R"({"mode": "zone"})", resolved(R"("zone")")},
          {"get_close_behavior", "null", resolved(R"("zone")")},
          {"get_minimize_to_tray", "null", resolved("true")},
          {"set_close_behavior", R"({"mode": "ailleurs"})", resolved(R"("quitter")")},
          {"get_close_behavior", "null", resolved(R"("quitter")")},
          {"get_minimize_to_tray", "null", resolved("false")}}},
        {"minimize to tray, a refused value writing nothing",
         {{"set_minimize_to_tray", R"({"enabled": "yes"})",
           rejected("invalid args `enabled` for command `set_minimize_to_tray`: "
                    R"(invalid type: string "yes", expected a boolean)"),
           "ui_state.json"},
          {"get_minimize_to_tray", "null", resolved("false")},
          {"set_minimize_to_tray", R"({"enabled": true})", resolved("null")},
          {"get_minimize_to_tray", "null", resolved("true"), "ui_state.json", "minimize_on_close",
           true},
          {"set_minimize_to_tray", R"({"enabled": false})", resolved("null")},
          {"get_minimize_to_tray", "null", resolved("false")}}},
        {"close behaviour asked",
         {{"get_close_behavior_asked", "null", resolved("false")},
          {"set_close_behavior_asked", R"({"asked": true})", resolved("null")},
          {"get_close_behavior_asked", "null", resolved("true")},
          {"reset_close_behavior_asked", R"({"asked": true})", resolved("null")},
          {"get_close_behavior_asked", "null", resolved("false")}}},
        {"language",
         {{"get_app_language", "null", resolved(R"("fr")")},
          {"set_app_language", R"({"language": "en"})", resolved(R"("en")")},
          {"get_app_language", "null", resolved(R"("en")"), "config.json", "language", "en"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.setting);
        // Only the language reaches the registry, and only its case reads it.
        fs::remove_all(data);
        for (const Step& step : test.steps) {
            EXPECT_EQ(call(step.command, step.arguments), step.answer)
                << step.command << " " << step.arguments;
            if (step.file.empty()) continue;
            if (step.key.empty()) {
                EXPECT_FALSE(fs::exists(data / step.file)) << step.command;
            } else {
                EXPECT_EQ(Json::parse(read_file(data / step.file))[step.key], step.stored);
            }
        }
    }
}

TEST_F(Registry, NetworkModeComesFromTheContextsStores) {
    write_file(data / "config.json", R"({"language": "fr", "network_mode": "airgap"})");
    EXPECT_EQ(call("get_network_mode"), resolved(R"("airgap")"));
}

TEST_F(Registry, ClearLocalCacheAnswersTheCountAsANumberForTheContextsEdition) {
    edition.appdata_subdir = "Ekkaro";
    const fs::path cache = folders.local() / "Ekkaro" / "cache";
    write_file(cache / "a.bin", std::string(1000, 'a'));
    write_file(cache / "b.bin", std::string(24, 'b'));
    write_file(folders.local() / "Ordovan" / "cache" / "kept.bin", "x");

    EXPECT_EQ(call("clear_local_cache"), resolved("1024"));
    EXPECT_TRUE(fs::is_empty(cache));
    EXPECT_TRUE(fs::exists(folders.local() / "Ordovan" / "cache" / "kept.bin"));
    EXPECT_EQ(call("clear_local_cache"), resolved("0"));
}

TEST_F(Registry, SecurityTokenIsHandedToThePageAndNeverPrinted) {
    const std::string& token = state->security_token.value();
    EXPECT_EQ(call("get_security_token"), resolved(Json(token).dump()));
    for (const auto& line : lines.output())
        EXPECT_EQ(line.find(token), std::string::npos);
    for (const auto& line : lines.error())
        EXPECT_EQ(line.find(token), std::string::npos);
}

TEST_F(Registry, EditionCommandsDescribeTheContextsEdition) {
    edition.id = "ekkaro";
    edition.display_name = "Ekkaro";
    edition.family = "vertical";

    EXPECT_EQ(call("current_edition_info"),
              resolved(R"({"id":"ekkaro","display_name":"Ekkaro","family":"vertical",)"
                       R"("accent_color_hex":"#0F3474","is_current":true})"));

    const Answer listed = call("list_known_editions");
    ASSERT_TRUE(listed.ok) << listed;
    const Json editions = Json::parse(listed.payload);
    ASSERT_EQ(editions.size(), editions::known_editions.size());
    for (std::size_t at = 0; at < editions.size(); ++at) {
        EXPECT_EQ(editions[at]["id"], editions::known_editions[at].id);
        EXPECT_EQ(editions[at]["is_current"], editions::known_editions[at].id == "ekkaro");
    }
    EXPECT_EQ(editions[3].dump(), R"({"id":"ekkaro","display_name":"Ekkaro","family":"vertical",)"
                                  R"("accent_color_hex":"#2C3E50","is_current":true})");

    EXPECT_EQ(call("switch_edition", R"({"editionId": "ordovan"})"),
              rejected("switch_edition non disponible en mode release"));
}

// A stand-in table for what the product's table does not show yet: tasks, several arguments,
// bodies that throw, and the calling window.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    int runs = 0;
};
Gate* gate = nullptr;  // set by the fixture below for the life of each test

using Result = std::expected<Json, std::string>;

Result echo(const CommandRequest& request) {
    auto text = request.arguments.string("text");
    if (!text) return std::unexpected(text.error());
    return Json(*text);
}

Result echo_when_opened(const CommandRequest& request) {
    auto text = request.arguments.string("text");
    if (!text) return std::unexpected(text.error());
    std::unique_lock guard(gate->lock);
    if (!gate->opened.wait_for(guard, patience, [] { return gate->open; })) {
        return std::unexpected("the gate never opened");
    }
    return Json(*text);
}

Result three_arguments(const CommandRequest& request) {
    auto a = request.arguments.string("a");
    if (!a) return std::unexpected(a.error());
    auto b = request.arguments.boolean("b");
    if (!b) return std::unexpected(b.error());
    auto c = request.arguments.int32("c");
    if (!c) return std::unexpected(c.error());
    std::lock_guard guard(gate->lock);
    ++gate->runs;
    return Json::array({*a, *b, *c});
}

Result throws(const CommandRequest&) {
    throw std::runtime_error("disque plein");
}

// Answers at once, as a dialog closed straight away would, then fails.
void answers_then_throws(const CommandRequest&, shell::Reply reply) {
    reply.resolve(Json("saved"));
    throw std::runtime_error("disque plein");
}

Result caller(const CommandRequest& request) {
    return Json(std::string(request.window_label));
}

constexpr CommandRow stand_in_rows[] = {
    {"echo", Mode::immediate, echo},
    {"echo_task", Mode::task, echo},
    {"gated_task", Mode::task, echo_when_opened},
    {"gated_relay", Mode::relay, echo_when_opened},
    {"three_arguments", Mode::immediate, three_arguments},
    {"throws", Mode::immediate, throws},
    {"throws_task", Mode::task, throws},
    {"caller", Mode::immediate, caller},
    {"answers_then_throws", answers_then_throws},
};

class StandInRegistry : public Registry {
protected:
    StandInRegistry() { gate = &gate_; }
    ~StandInRegistry() override {
        open_gate();
        finish_tasks();
        gate = nullptr;
    }

    void send(const Answers& answers, std::string name, std::string_view arguments,
              std::string window = "main") {
        dispatch_command(stand_in_rows, context(), {name, Json::parse(arguments), window},
                         answers.reply());
    }

    void open_gate() {
        std::lock_guard guard(gate_.lock);
        gate_.open = true;
        gate_.opened.notify_all();
    }

    int runs() {
        std::lock_guard guard(gate_.lock);
        return gate_.runs;
    }

private:
    Gate gate_;
};

TEST_F(StandInRegistry, FirstFailingArgumentInTheBodysOrderDecides) {
    const auto invalid = [](std::string_view key, std::string_view reason) {
        return rejected(
            fmt::format("invalid args `{}` for command `three_arguments`: {}", key, reason));
    };
    struct Case {
        const char* arguments;
        Answer answer;
    };
    const Case cases[] = {
        {"{}", rejected("command three_arguments missing required key a")},
        {R"({"b": "no", "c": 1.5})", rejected("command three_arguments missing required key a")},
        {R"({"a": 1, "b": "no"})", invalid("a", "invalid type: integer `1`, expected a string")},
        {R"({"a": "x"})", rejected("command three_arguments missing required key b")},
        {R"({"c": 1.5, "b": "no", "a": "x"})",
         invalid("b", R"(invalid type: string "no", expected a boolean)")},
        {R"({"c": 1.5, "b": true, "a": "x"})",
         invalid("c", "invalid type: floating point `1.5`, expected i32")},
        {R"({"a": "x", "b": true, "c": -3, "d": "ignored"})", resolved(R"(["x",true,-3])")},
    };
    for (const Case& c : cases) {
        Answers answers;
        send(answers, "three_arguments", c.arguments);
        const auto received = answers.now();
        ASSERT_EQ(received.size(), 1u) << c.arguments;
        EXPECT_EQ(received.front().answer, c.answer) << c.arguments;
    }
    EXPECT_EQ(runs(), 1) << "a body ran past a failing argument";
}

TEST_F(StandInRegistry, ImmediateCommandAnswersOnTheCallingThreadBeforeReturning) {
    Answers answers;
    send(answers, "echo", R"({"text": "bonjour"})");
    const auto received = answers.now();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().answer, resolved(R"("bonjour")"));
    EXPECT_EQ(received.front().thread, std::this_thread::get_id());
}

TEST_F(StandInRegistry, TasksAnswerFromWorkersWhenTheirBodiesEndInAnyOrder) {
    Answers answers;
    send(answers, "gated_task", R"({"text": "first sent"})");
    EXPECT_TRUE(answers.now().empty()) << "the task ran on the calling thread";
    send(answers, "echo_task", R"({"text": "second sent"})");

    auto received = answers.wait_for(1);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].answer, resolved(R"("second sent")"));

    open_gate();
    received = answers.wait_for(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].answer, resolved(R"("first sent")"));
    for (const auto& one : received)
        EXPECT_NE(one.thread, std::this_thread::get_id());

    finish_tasks();
    EXPECT_EQ(answers.now().size(), 2u) << "a task answered twice";
}

TEST_F(StandInRegistry, RelayWaitsOffTheCallerAndKeepsItsWindowsCallOrder) {
    Answers main_window;
    Answers panel;
    send(main_window, "gated_relay", R"({"text": "relayed"})");
    send(main_window, "echo", R"({"text": "after"})");
    send(main_window, "nonexistent", "{}");
    send(panel, "echo", R"({"text": "other window"})", "panneau-1");
    EXPECT_TRUE(main_window.now().empty()) << "an answer overtook the waiting relay";
    ASSERT_EQ(panel.now().size(), 1u) << "another window waited for the relay";

    open_gate();
    const auto received = main_window.wait_for(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].answer, resolved(R"("relayed")"));
    EXPECT_EQ(received[1].answer, resolved(R"("after")"));
    EXPECT_EQ(received[2].answer, rejected("command nonexistent not found"));
    EXPECT_NE(received[0].thread, std::this_thread::get_id());
}

TEST_F(StandInRegistry, TaskArgumentFailureIsAnsweredOnceFromTheWorker) {
    Answers answers;
    send(answers, "echo_task", R"({"text": 5})");
    finish_tasks();
    const auto received = answers.now();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].answer, rejected("invalid args `text` for command `echo_task`: "
                                           "invalid type: integer `5`, expected a string"));
    EXPECT_NE(received[0].thread, std::this_thread::get_id());
}

TEST_F(StandInRegistry, BodyThatThrowsIsRejectedOnceWithItsText) {
    for (const char* name : {"throws", "throws_task"}) {
        Answers answers;
        send(answers, name, "{}");
        const auto received = answers.wait_for(1);
        ASSERT_EQ(received.size(), 1u) << name;
        EXPECT_EQ(received[0].answer, rejected("disque plein")) << name;
    }
}

// The page gets the first answer only: a later failure of the same call is dropped.
TEST_F(StandInRegistry, ABodyThatFailsAfterAnsweringIsAnsweredOnce) {
    Answers answers;
    send(answers, "answers_then_throws", "{}");
    const auto received = answers.now();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].answer, resolved(R"("saved")"));
}

TEST_F(StandInRegistry, BodySeesTheCallingWindow) {
    Answers answers;
    send(answers, "caller", "{}", "panneau-chimie");
    ASSERT_EQ(answers.now().size(), 1u);
    EXPECT_EQ(answers.now()[0].answer, resolved(R"("panneau-chimie")"));
}

TEST_F(StandInRegistry, OtherTablesRowsAreNotFound) {
    Answers answers;
    send(answers, "get_app_language", "{}");
    ASSERT_EQ(answers.now().size(), 1u);
    EXPECT_EQ(answers.now()[0].answer, rejected("command get_app_language not found"));
}

}  // namespace
}  // namespace ordovan::commands
