// Keeping the backend up, against a backend and a clock of the test's: what the pages hear when
// it ends, how it is started again, how often, when it is given up on, and the shell quitting.
#include "main/backend_restarts.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/diagnostics.h"
#include "platform/json.h"
#include "shell/notice.h"
#include "support/eventually.h"
#include "support/recording_shell.h"

namespace ordovan::main {
namespace {

using namespace std::chrono_literals;
using platform::CapturedLines;
using std::chrono::milliseconds;

// Only keeps a broken watch from hanging the run; correct runs never wait this long.
constexpr auto patience = 30s;

// The test's time: it passes only while the backend runs and while the watch pauses.
class TestClock final : public RestartClock {
public:
    explicit TestClock(BackendSupervision& supervision) : supervision_(supervision) {}

    std::chrono::steady_clock::time_point now() override { return now_; }

    bool pause(milliseconds pause) override {
        pauses.push_back(pause);
        now_ += pause;
        if (pauses.size() == quit_at_pause) supervision_.stand_down();
        return !supervision_.standing_down();
    }

    void pass(std::chrono::steady_clock::duration time) { now_ += time; }

    std::vector<milliseconds> pauses;
    // The shell quits during this pause, the first being 1; never when 0.
    std::size_t quit_at_pause = 0;

private:
    BackendSupervision& supervision_;
    std::chrono::steady_clock::time_point now_{};
};

// A backend whose runs each last their time and end with their code; once they are over, the
// shell quits.
class ScriptedBackend final : public RestartableBackend {
public:
    struct Run {
        std::chrono::minutes lasts;
        std::optional<int> code;
    };

    ScriptedBackend(TestClock& clock, BackendSupervision& supervision, std::vector<Run> runs)
        : clock_(clock), supervision_(supervision), runs_(std::move(runs)) {}

    std::optional<std::optional<int>> wait_for_own_end() override {
        ++waits;
        if (next_run_ == runs_.size()) {
            supervision_.stand_down();
            return std::nullopt;
        }
        const Run& run = runs_[next_run_++];
        clock_.pass(run.lasts);
        return run.code;
    }

    std::expected<void, std::string> start_again() override {
        told_meanwhile.push_back(supervision_.available());
        if (quit_while_starting) supervision_.stand_down();
        if (refusals.empty()) return {};
        const std::string refusal = refusals.front();
        refusals.pop_front();
        return std::unexpected(refusal);
    }

    int waits = 0;
    // The next starts fail with these texts.
    std::deque<std::string> refusals;
    bool quit_while_starting = false;
    // What a page's request was told during each start.
    std::vector<std::expected<void, std::string>> told_meanwhile;

private:
    TestClock& clock_;
    BackendSupervision& supervision_;
    std::vector<Run> runs_;
    std::size_t next_run_ = 0;
};

// Notes how many events the main window had heard each time the engine was told to forget what
// the backend answered.
class WatchedShell final : public testing::RecordingShell {
public:
    WatchedShell() {
        for (const char* label : {"main", "panneau-1"}) {
            shell::WindowSpec spec;
            spec.label = label;
            (void)create_window(spec);
        }
    }

    void forget_backend_answers() override {
        heard_when_forgetting.push_back(recording_window("main")->events().size());
        RecordingShell::forget_backend_answers();
    }

    std::vector<std::size_t> heard_when_forgetting;
};

const std::string ended_code_7 = R"(ordovan://backend:{"state":"ended","code":7})";
const std::string ready = R"(ordovan://backend:{"state":"ready"})";

// The shell, the supervision, the clock and the lines of one watch.
struct Watch {
    WatchedShell shell;
    BackendSupervision supervision;
    TestClock clock{supervision};
    CapturedLines lines;

    ScriptedBackend backend(std::vector<ScriptedBackend::Run> runs) {
        return ScriptedBackend(clock, supervision, std::move(runs));
    }
    void keep_up(ScriptedBackend& backend) {
        keep_backend_up(shell, supervision, backend, clock, {"amberlith", "fr"});
    }
};

TEST(KeepBackendUp, ABackendThatEndsIsStartedAgainAndEveryWindowHearsOfIt) {
    struct Case {
        std::optional<int> code;
        std::string code_shown;
        std::string heard;
    };
    const Case cases[] = {
        {7, "7", ended_code_7},
        {std::nullopt, "inconnu", R"(ordovan://backend:{"state":"ended","code":null})"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code_shown);
        Watch watch;
        ScriptedBackend backend = watch.backend({{10min, test.code}});

        watch.keep_up(backend);

        EXPECT_EQ(watch.lines.output(),
                  (std::vector<std::string>{
                      "[FastAPI] Le backend s'est arrêté de lui-même (code de sortie " +
                          test.code_shown + ")",
                      "[FastAPI] Redémarrage du backend (1/3)", "[FastAPI] Backend redémarré"}));
        EXPECT_EQ(watch.clock.pauses, std::vector<milliseconds>{1s});
        // While it restarts, the pages' requests are refused with the reason.
        ASSERT_EQ(backend.told_meanwhile.size(), 1u);
        EXPECT_EQ(backend.told_meanwhile[0].error(), "Le serveur local redémarre après un arrêt");
        // What the engine kept from the backend goes before the pages hear it ended; once it is
        // back, every window hears it and loads its page again.
        EXPECT_EQ(watch.shell.heard_when_forgetting, std::vector<std::size_t>{0});
        for (const char* label : {"main", "panneau-1"}) {
            EXPECT_EQ(watch.shell.recording_window(label)->actions(),
                      (std::vector<std::string>{"emit:" + test.heard, "emit:" + ready, "reload"}))
                << label;
        }
        EXPECT_TRUE(watch.supervision.available().has_value());
        EXPECT_FALSE(watch.supervision.watching());
    }
}

TEST(KeepBackendUp, AFailedStartIsTriedAgainAfterALongerPause) {
    Watch watch;
    ScriptedBackend backend = watch.backend({{10min, 7}});
    backend.refusals = {"le port 8001 est tenu par un autre programme"};

    watch.keep_up(backend);

    EXPECT_EQ(watch.lines.output(),
              (std::vector<std::string>{
                  "[FastAPI] Le backend s'est arrêté de lui-même (code de sortie 7)",
                  "[FastAPI] Redémarrage du backend (1/3)",
                  "[FastAPI] Redémarrage impossible : le port 8001 est tenu par un autre programme",
                  "[FastAPI] Redémarrage du backend (2/3)", "[FastAPI] Backend redémarré"}));
    EXPECT_EQ(watch.clock.pauses, (std::vector<milliseconds>{1s, 2s}));
    EXPECT_EQ(watch.shell.recording_window("main")->events(),
              (std::vector<std::string>{ended_code_7, ready}));
}

// The budget is three restarts within any five minutes: a backend that ends every six minutes
// is always started again, each time as the first of its period.
TEST(KeepBackendUp, RestartsFarApartAreNeverGivenUpOn) {
    Watch watch;
    ScriptedBackend backend = watch.backend({{6min, 7}, {6min, 7}, {6min, 7}, {6min, 7}});

    watch.keep_up(backend);

    const std::vector<std::string> printed = watch.lines.output();
    EXPECT_EQ(std::ranges::count(printed, "[FastAPI] Redémarrage du backend (1/3)"), 4);
    EXPECT_EQ(std::ranges::count(printed, "[FastAPI] Backend redémarré"), 4);
    EXPECT_EQ(watch.clock.pauses, std::vector<milliseconds>(4, 1s));
}

// Four ends within five minutes: three restarts, 1 s, 2 s and 4 s after each end, then the main
// window says the backend stopped, until the user asks for it again or the shell quits.
TEST(KeepBackendUp, ABackendThatKeepsEndingIsGivenUpOnUntilTheUserAsks) {
    for (const bool user_asks : {true, false}) {
        SCOPED_TRACE(user_asks ? "the user asks" : "the shell quits");
        Watch watch;
        ScriptedBackend backend = watch.backend({{1min, 7}, {1min, 7}, {1min, 7}, {1min, 7}});
        BackendSupervision& supervision = watch.supervision;
        std::thread watching([&] { watch.keep_up(backend); });
        EXPECT_TRUE(testing::eventually(
            [&] { return supervision.state() == BackendSupervision::State::down; }, patience, 1ms));
        EXPECT_EQ(supervision.available().error(), "Le serveur local est arrêté");
        EXPECT_TRUE(supervision.watching());
        if (user_asks) {
            EXPECT_TRUE(supervision.request_restart().has_value());
        } else {
            supervision.stand_down();
        }
        EXPECT_TRUE(testing::eventually([&] { return !supervision.watching(); }, patience, 1ms));
        // A watch that does not end by itself fails the test rather than hanging it.
        supervision.stand_down();
        watching.join();

        std::vector<std::string> expected;
        for (int restart = 1; restart <= 3; ++restart) {
            expected.push_back("[FastAPI] Le backend s'est arrêté de lui-même (code de sortie 7)");
            expected.push_back(fmt::format("[FastAPI] Redémarrage du backend ({}/3)", restart));
            expected.push_back("[FastAPI] Backend redémarré");
        }
        expected.push_back("[FastAPI] Le backend s'est arrêté de lui-même (code de sortie 7)");
        expected.push_back("[FastAPI] Le backend s'arrête sans cesse : il n'est plus redémarré");
        if (user_asks) {
            // Asked for, it starts again with the whole budget.
            expected.push_back("[FastAPI] Redémarrage du backend demandé par l'utilisateur");
            expected.push_back("[FastAPI] Redémarrage du backend (1/3)");
            expected.push_back("[FastAPI] Backend redémarré");
        }
        EXPECT_EQ(watch.lines.output(), expected);
        std::vector<milliseconds> pauses{1s, 2s, 4s};
        if (user_asks) pauses.push_back(1s);
        EXPECT_EQ(watch.clock.pauses, pauses);

        // The notice's button starts the backend again; it says how the backend last ended.
        const std::vector<std::string> shown = watch.shell.recording_window("main")->actions();
        const auto notice = std::ranges::find_if(
            shown, [](const std::string& action) { return action.starts_with("load:"); });
        ASSERT_NE(notice, shown.end());
        const std::string url = notice->substr(5);
        const std::string page = "ordovan://app/notice_amberlith.html?";
        ASSERT_TRUE(url.starts_with(page)) << url;
        const platform::Json content = platform::Json::parse(shell::with_notice(
            shell::notice_placeholder, url.substr(page.size()), shell::NoticeBoard::of_this_run()));
        EXPECT_EQ(content["action"], "restart-backend");
        EXPECT_EQ(content["message"],
                  "Le serveur local s'est arrêté (code de sortie 7) et n'a pas pu être redémarré.");
    }
}

// However far the watch has gone, once the shell stops the backend itself nothing more is
// started and the pages hear nothing more.
TEST(KeepBackendUp, TheShellQuittingEndsTheWatch) {
    struct Case {
        const char* when;
        bool before;
        std::size_t at_pause;
        bool while_starting;
        std::vector<std::string> printed;
        std::vector<std::string> heard;
    };
    const std::string ended = "[FastAPI] Le backend s'est arrêté de lui-même (code de sortie 7)";
    const Case cases[] = {
        {"before the watch", true, 0, false, {}, {}},
        {"during the pause before a restart", false, 1, false, {ended}, {ended_code_7}},
        {"while the backend starts again",
         false,
         0,
         true,
         {ended, "[FastAPI] Redémarrage du backend (1/3)"},
         {ended_code_7}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.when);
        Watch watch;
        watch.clock.quit_at_pause = test.at_pause;
        ScriptedBackend backend = watch.backend({{10min, 7}, {10min, 7}});
        backend.quit_while_starting = test.while_starting;
        if (test.before) watch.supervision.stand_down();

        watch.keep_up(backend);

        EXPECT_EQ(watch.lines.output(), test.printed);
        EXPECT_EQ(watch.shell.recording_window("main")->events(), test.heard);
        EXPECT_EQ(backend.waits, test.before ? 0 : 1);
        EXPECT_FALSE(watch.supervision.watching());
    }
}

}  // namespace
}  // namespace ordovan::main
