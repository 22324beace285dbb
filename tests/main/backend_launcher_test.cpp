#include "main/backend_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "platform/diagnostics.h"
#include "support/own_process.h"
#include "support/recording_shell.h"
#include "support/scoped_environment.h"
#include "support/scripted_server.h"
#include "support/unused_port.h"
#include "support/wine.h"

namespace ordovan::main {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using testing::RecordingShell;
using testing::ScriptedReply;
using testing::ScriptedServer;
using testing::TempDir;
using testing::write_file;

// What the backend's ready endpoint answers.
ScriptedReply ready_reply(bool ready) {
    return {{testing::http_reply(200, ready ? R"({"ready": true})" : R"({"ready": false})")}};
}

// How many times the server was asked whether it is ready.
std::size_t ready_polls(const ScriptedServer& server) {
    return std::ranges::count_if(server.requests(), [](const testing::ReceivedRequest& request) {
        return request.method() == "GET" && request.target() == "/api/ready";
    });
}

LaunchTimings fast_timings() {
    LaunchTimings timings;
    timings.pause_after_attempt = milliseconds(2);
    timings.linger_after_integrity_failure = milliseconds(1);
    timings.before_navigation = milliseconds(1);
    timings.before_closing_splash = milliseconds(1);
    return timings;
}

TEST(ReadyReply, OnlyStatus200WithReadyTrue) {
    struct Case {
        int status;
        std::string_view body;
        bool ready;
    };
    const Case cases[] = {
        {200, R"({"ready": true})", true},
        {200, R"({"ready": true, "version": "2"})", true},
        {200, R"({"ready": "true"})", false},
        {200, R"({"ready": 1})", false},
        {200, R"({"ready": false})", false},
        {200, R"({})", false},
        {200, R"([true])", false},
        {200, "ready", false},
        {200, "", false},
        {503, R"({"ready": true})", false},
        {204, R"({"ready": true})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_ready_reply(c.status, c.body), c.ready) << c.body;
}

// The windows as set-up hands them to the backend thread.
std::shared_future<StartUpWindows> made(std::shared_ptr<shell::Window> splash,
                                        std::shared_ptr<shell::Window> main) {
    std::promise<StartUpWindows> windows;
    windows.set_value({std::move(splash), std::move(main)});
    return windows.get_future().share();
}

class Launcher : public ::testing::Test {
protected:
    testing::IsolatedUserFolders folders;
    TempDir app;
    RecordingShell shell;
    LauncherSettings settings{app.path(), {"be-triple", "be"}, "amberlith", fast_timings(), {}};
    BackendProcess slot;

    // The test's scripted server answers for the recorded backend, which is a child that only
    // runs: its answers count as the backend's.
    void stand_in_for_the_backend(int port) {
        settings.endpoint.port = port;
        settings.ready_from_backend_only = false;
    }

    std::shared_ptr<testing::RecordingWindow> window(const char* label) {
        shell::WindowSpec spec;
        spec.label = label;
        (void)shell.create_window(spec);
        return shell.recording_window(label);
    }

    // A backend that records its environment and folder, then stays up until ended. A shell
    // script: on Windows it is found, never run.
    void install_backend(const std::string& relative) {
        write_file(app / relative,
                   "#!/bin/sh\n"
                   "{ pwd; echo \"token=$ORDOVAN_SECURITY_TOKEN\"; "
                   "echo \"network=$ORDOVAN_NETWORK_MODE\"; echo \"edition=$ORDOVAN_EDITION\"; "
                   "echo \"strict=$ORDOVAN_STRICT_ASSET_COVERAGE\"; echo \"args=$#\"; } "
                   "> started.partial && mv started.partial \"" +
                       (app / "started.txt").string() + "\"\nexec sleep 60\n");
        fs::permissions(app / relative, fs::perms::owner_all);
    }

    // A backend that runs but never answers: what the wait watches besides the replies.
    void record_running_backend() {
        std::scoped_lock lock(slot.lock);
        slot.process = platform::Process::start(
                           {.program = PROCESS_TEST_CHILD, .arguments = {"sleep-ms", "600000"}})
                           .value();
    }

    // No backend was left running, the main window was left alone and the splash stays.
    void expect_nothing_started(const testing::RecordingWindow& splash,
                                const testing::RecordingWindow& main_window) {
        std::scoped_lock lock(slot.lock);
        EXPECT_FALSE(slot.process.has_value());
        EXPECT_TRUE(main_window.actions().empty());
        EXPECT_FALSE(splash.closed());
    }

#ifndef _WIN32
    // The demo backend as the launcher's backend, answering on a free port of its own.
    void install_demo_backend(const std::string& relative) {
        settings.endpoint.port = testing::free_port();
        write_file(app / relative, fmt::format("#!/bin/sh\nexec '{}' --port {}\n",
                                               ORDOVAN_DEMO_BACKEND, settings.endpoint.port));
        fs::permissions(app / relative, fs::perms::owner_all);
    }
#endif

    void end_recorded_backend() {
        std::scoped_lock lock(slot.lock);
        if (slot.process) {
            (void)slot.process->kill();
            (void)slot.process->wait();
            slot.process.reset();
        }
    }

    void TearDown() override {
        end_recorded_backend();
    }
};

TEST_F(Launcher, NeverReadyGivesUpAfterEveryAttempt) {
    const ScriptedServer server(ready_reply(false));
    stand_in_for_the_backend(server.port());
    auto splash = window("splashscreen");
    record_running_backend();
    CapturedLines lines;

    auto ready = wait_for_server(settings, *splash, slot);

    ASSERT_FALSE(ready.has_value());
    EXPECT_EQ(ready.error(), "Le serveur n'a pas pu démarrer dans le temps imparti");
    EXPECT_EQ(ready_polls(server), 40u);
    const auto events = splash->events();
    ASSERT_EQ(events.size(), 40u);
    EXPECT_EQ(events.front(), R"x(loading-status:"Démarrage du serveur... (1/40)")x");
    EXPECT_EQ(events.back(), R"x(loading-status:"Démarrage du serveur... (40/40)")x");
    std::vector<std::string> waiting;
    for (const auto& line : lines.output()) {
        if (line.find("wait_for_server: still_waiting") != std::string::npos) {
            waiting.push_back(line.substr(line.find("attempt=")));
        }
    }
    EXPECT_EQ(waiting, (std::vector<std::string>{
                           "attempt=4", "attempt=8", "attempt=12", "attempt=16", "attempt=20",
                           "attempt=24", "attempt=28", "attempt=32", "attempt=36", "attempt=40"}));
    // What the backend last said, for its author.
    EXPECT_EQ(lines.output().back(),
              R"([FastAPI] Dernière réponse à /api/ready : HTTP 200 {"ready": false})");
}

// Each poll is bounded: a reply that never ends, or one too long to be an answer, is no answer.
TEST_F(Launcher, EndlessAndOversizedRepliesAreNoAnswer) {
    struct Case {
        const char* name;
        testing::ScriptedReply reply;
        std::string last_answer;
    };
    const std::string oversized =
        testing::http_reply(200, R"({"ready": true, "x": ")" + std::string(8192, 'x') + R"("})");
    testing::ScriptedReply endless{.chunks = {"HTTP/1.1 200 OK\r\nContent-Length: 4000\r\n\r\n{"},
                                   .pause = milliseconds(100)};
    endless.chunks.resize(400, std::string(10, ' '));
    const Case cases[] = {
        {"a body that trickles in without end", endless,
         "HTTP 200, pas de réponse complète dans le temps imparti"},
        {"a body past the limit", {{oversized}}, "HTTP 200, réponse de plus de 4096 octets"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const ScriptedServer server(test.reply);
        stand_in_for_the_backend(server.port());
        settings.timings.ready_attempts = 2;
        auto splash = window("splashscreen");
        record_running_backend();
        CapturedLines lines;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(wait_for_server(settings, *splash, slot).has_value());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        EXPECT_EQ(lines.output().back(),
                  "[FastAPI] Dernière réponse à /api/ready : " + test.last_answer);
        end_recorded_backend();
    }
}

TEST_F(Launcher, ReadyAtTheThirdAttempt) {
    std::atomic<int> asked{0};
    const ScriptedServer server([&](const testing::ReceivedRequest&) {
        return ScriptedReply{{testing::http_reply(++asked < 3 ? 503 : 200, R"({"ready": true})")}};
    });
    stand_in_for_the_backend(server.port());
    auto splash = window("splashscreen");
    record_running_backend();
    ASSERT_TRUE(wait_for_server(settings, *splash, slot).has_value());
    EXPECT_EQ(splash->events().size(), 3u);
}

TEST_F(Launcher, RefusedConnectionsCountAsNotReady) {
    const testing::RefusingPort nothing;
    settings.endpoint.port = nothing.port();
    settings.timings.ready_attempts = 3;
    auto splash = window("splashscreen");
    record_running_backend();
    EXPECT_FALSE(wait_for_server(settings, *splash, slot).has_value());
}

// While nobody listens, the pause after an attempt watches the port: a backend that opens it
// meanwhile is asked then, not after the rest of the pause.
TEST_F(Launcher, APortOpenedDuringThePauseIsAskedAtOnce) {
    const int port = testing::free_port();
    stand_in_for_the_backend(port);
    settings.timings.pause_after_attempt = std::chrono::seconds(5);
    auto splash = window("splashscreen");
    record_running_backend();
    std::optional<ScriptedServer> late;
    std::thread opening([&late, port] {
        std::this_thread::sleep_for(milliseconds(100));
        late.emplace(ready_reply(true), port);
    });

    const auto ready = wait_for_server(settings, *splash, slot);
    opening.join();

    ASSERT_TRUE(ready.has_value()) << ready.error();
    EXPECT_EQ(splash->events(),
              std::vector<std::string>{R"x(loading-status:"Démarrage du serveur... (1/40)")x"});
}

TEST_F(Launcher, ABackendThatEndsStopsTheWaitAtOnce) {
    const ScriptedServer server(ready_reply(false));
    stand_in_for_the_backend(server.port());
    auto splash = window("splashscreen");
    platform::Process ending =
        platform::Process::start({.program = PROCESS_TEST_CHILD, .arguments = {"exit", "3"}})
            .value();
    const platform::ProcessId ended_id = ending.id();
    while (platform::process_running(ended_id))
        std::this_thread::sleep_for(milliseconds(5));
    slot.process = std::move(ending);
    CapturedLines lines;

    auto ready = wait_for_server(settings, *splash, slot);

    ASSERT_FALSE(ready.has_value());
    EXPECT_EQ(ready.error(), "Le serveur s'est arrêté pendant son démarrage (code de sortie 3)");
    EXPECT_EQ(ready_polls(server), 0u);
    EXPECT_FALSE(slot.process.has_value());  // nothing of it is left to stop
    ASSERT_FALSE(lines.output().empty());
    EXPECT_TRUE(lines.output().back().ends_with("wait_for_server: backend_exited attempt=1"))
        << lines.output().back();
}

TEST_F(Launcher, FailuresAreShownOnTheSplashAndStartNothing) {
    auto splash = window("splashscreen");
    auto main_window = window("main");
    {
        // No backend anywhere.
        CapturedLines lines;
        fastapi_thread(settings, {made(splash, main_window), "tok", "fr", "standard"}, slot);
        EXPECT_EQ(splash->events().back(),
                  "loading-error:" + platform::Json("Impossible de démarrer le serveur: Backend "
                                                    "introuvable (ni standalone ni onefile) dans " +
                                                    app.path().string())
                                         .dump());
        EXPECT_EQ(lines.output().back(),
                  "Erreur au lancement de FastAPI: Backend introuvable (ni "
                  "standalone ni onefile) dans " +
                      app.path().string());
    }
    {
        // A single-file backend whose digest does not match.
        install_backend("be");
        write_file(app / "backend.manifest.json", R"({"sha256": "00"})");
        fastapi_thread(settings, {made(splash, main_window), "tok", "fr", "standard"}, slot);
        EXPECT_TRUE(
            splash->events().back().starts_with(R"(loading-error:"[Integrity] HASH INVALIDE)"));
        EXPECT_FALSE(fs::exists(app / "started.txt"));
    }
    expect_nothing_started(*splash, *main_window);
}

// Whoever else holds the port before the backend starts: the error names the port and the
// holder, and no backend starts.
TEST_F(Launcher, AStrangerOnThePortBeforeTheStartGetsNothing) {
    if (testing::running_under_wine()) GTEST_SKIP() << testing::wine_names_no_port_holder;
    auto splash = window("splashscreen");
    auto main_window = window("main");
    install_backend("binaries/backend/be-triple");
    const ScriptedServer stranger(ready_reply(true));
    settings.endpoint.port = stranger.port();
    CapturedLines lines;

    fastapi_thread(settings, {made(splash, main_window), "tok", "fr", "standard"}, slot);

    const std::string text = testing::port_held_by_this_program(stranger.port());
    EXPECT_EQ(splash->events().back(), "loading-error:" + platform::Json(text).dump());
    EXPECT_EQ(lines.output().back(), "Erreur au lancement de FastAPI: " + text);
    EXPECT_FALSE(fs::exists(app / "started.txt"));
    expect_nothing_started(*splash, *main_window);
}

// ---- backends that run: shell scripts and the demo backend, POSIX programs ----
#ifndef _WIN32

TEST_F(Launcher, StartsTheBackendWithItsEnvironmentInItsFolder) {
    install_backend("binaries/backend/be-triple");
    CapturedLines lines;
    auto backend = start_fastapi_server(settings, "secret-token", "airgap");
    ASSERT_TRUE(backend.has_value()) << backend.error();
    ASSERT_TRUE(testing::wait_for_file(app / "started.txt"));
    (void)backend->kill();
    (void)backend->wait();

    EXPECT_EQ(testing::read_file(app / "started.txt"),
              (app / "binaries/backend").string() +
                  "\ntoken=secret-token\nnetwork=airgap\nedition=amberlith\nstrict=0\nargs=0\n");
    EXPECT_EQ(
        lines.output(),
        (std::vector<std::string>{
            "[FastAPI] Repertoire application: " + app.path().string(),
            "[FastAPI] Mode PRODUCTION (release build)",
            "[FastAPI] Mode STANDALONE detecte: " + (app / "binaries/backend").string(),
            "[FastAPI] Lancement backend: " + (app / "binaries/backend/be-triple").string()}));
    for (const auto& line : lines.output())
        EXPECT_EQ(line.find("secret-token"), std::string::npos);
}

TEST_F(Launcher, LayoutLinesAndMissingBackend) {
    install_backend("backend/be");
    {
        CapturedLines lines;
        auto backend = start_fastapi_server(settings, "t", "standard");
        ASSERT_TRUE(backend.has_value());
        (void)backend->kill();
        (void)backend->wait();
        EXPECT_EQ(lines.output().back(),
                  "[FastAPI] Mode STANDALONE (legacy) detecte: " + (app / "backend").string());
    }
    fs::remove_all(app / "backend");
    install_backend("be");
    {
        CapturedLines lines;
        auto backend = start_fastapi_server(settings, "t", "standard");
        ASSERT_TRUE(backend.has_value());
        (void)backend->kill();
        (void)backend->wait();
        EXPECT_EQ(lines.output().back(),
                  "[FastAPI] Mode ONEFILE detecte: " + (app / "be").string());
    }
    fs::remove(app / "be");
    CapturedLines lines;
    auto missing = start_fastapi_server(settings, "t", "standard");
    const std::string text =
        "Backend introuvable (ni standalone ni onefile) dans " + app.path().string();
    EXPECT_EQ(missing.error(), text);
    EXPECT_EQ(lines.output().back(), "[ERREUR] " + text);
}

TEST_F(Launcher, HandOverFromSplashToMainWindow) {
    install_demo_backend("binaries/backend/be-triple");
    auto splash = window("splashscreen");
    auto main_window = window("main");
    CapturedLines lines;

    fastapi_thread(settings, {made(splash, main_window), "tok", "en", "standard"}, slot);

    // The real backend takes a few attempts to come up: the counting lines after the first are
    // left out.
    std::vector<std::string> events = splash->events();
    std::erase_if(events, [](const std::string& event) {
        return event.starts_with(R"(loading-status:"Démarrage du serveur... ()") &&
               !event.ends_with("(1/40)\"");
    });
    EXPECT_EQ(events, (std::vector<std::string>{
                          R"(set-language:"en")", R"(loading-status:"Initialisation d'Ordovan...")",
                          R"(loading-status:"Démarrage du serveur...")",
                          R"x(loading-status:"Démarrage du serveur... (1/40)")x",
                          R"(loading-status:"Serveur prêt !")",
                          R"(loading-status:"Chargement de l'interface...")"}));
    EXPECT_TRUE(splash->closed());
    EXPECT_EQ(main_window->actions(),
              (std::vector<std::string>{
                  "show", R"x(eval:window.location.replace("http://localhost:8001/"))x", "focus"}));
    {
        std::scoped_lock lock(slot.lock);
        EXPECT_TRUE(slot.process.has_value());
    }
    std::vector<std::string> steps;
    for (const auto& line : lines.output()) {
        const auto at = line.find(" ms] ");
        if (line.starts_with("[BOOT]") && at != std::string::npos &&
            line.find("still_waiting") == std::string::npos) {
            steps.push_back(line.substr(at + 5));
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "fastapi_thread: enter", "fastapi_thread: before_integrity_resolution",
                         "fastapi_thread: integrity_skipped_binary_not_found",
                         "fastapi_thread: before_spawn", "fastapi_thread: spawn_returned",
                         "fastapi_thread: wait_for_server_start",
                         "fastapi_thread: navigate_eval_ok", "fastapi_thread: main_window_shown"}));
}

// Once our backend runs, a stranger answers ready for it: its answers are never taken, nothing
// of the request reaches it, one line names it, and the wait ends as for a backend never ready.
TEST_F(Launcher, AStrangerAnsweringForOurBackendGetsNothing) {
    auto splash = window("splashscreen");
    auto main_window = window("main");
    install_backend("binaries/backend/be-triple");
    const int port = testing::free_port();
    settings.endpoint.port = port;
    settings.timings.ready_attempts = 3;
    CapturedLines lines;
    std::optional<ScriptedServer> stranger;
    std::thread launcher([&] {
        fastapi_thread(settings, {made(splash, main_window), "tok", "fr", "standard"}, slot);
    });
    EXPECT_TRUE(testing::wait_for_file(app / "started.txt"));
    stranger.emplace(ready_reply(true), port);
    launcher.join();

    const std::string holder = testing::port_held_by_this_program(port);
    EXPECT_TRUE(stranger->requests().empty());
    const std::vector<std::string> output = lines.output();
    EXPECT_EQ(std::ranges::count(output, "[FastAPI] Réponse à /api/ready ignorée : " + holder), 1);
    EXPECT_NE(std::ranges::find(output, "[FastAPI] Dernière réponse à /api/ready : " + holder),
              output.end());
    EXPECT_EQ(splash->events().back(),
              R"x(loading-error:"Le serveur n'a pas pu démarrer dans le temps imparti")x");
    EXPECT_TRUE(main_window->actions().empty());
    EXPECT_FALSE(splash->closed());
}

TEST_F(Launcher, NavigationFailureKeepsTheSplash) {
    install_demo_backend("binaries/backend/be-triple");
    auto splash = window("splashscreen");
    auto main_window = window("main");
    main_window->fail_with = "no page";
    fastapi_thread(settings, {made(splash, main_window), "tok", "fr", "standard"}, slot);
    EXPECT_EQ(splash->events().back(),
              R"(loading-error:"Echec de navigation vers le backend : no page")");
    EXPECT_FALSE(splash->closed());
}

#endif

}  // namespace
}  // namespace ordovan::main
