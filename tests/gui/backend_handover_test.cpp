// The backend's life seen from the windows: start, hand-over, closing, quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "config/ui_state.h"
#include "gui/window_harness.h"
#include "main/backend_launcher.h"
#include "main/backend_shutdown.h"
#include "main/lifecycle.h"
#include "ombrel/tool_runner.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/port_listeners.h"
#include "platform/process.h"
#include "shell/qt/shell_window.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;

// The page the tests here open the shell on. At the hand-over the main window leaves it for
// interface_url, so waiting for that second address in "main" tells that the demo backend's
// interface has replaced the shell's own page.
const QString placeholder_url = QStringLiteral("ordovan://app/index.html");
const QString interface_url = QStringLiteral("http://localhost:8001/");

// The path of the boot trace, which the tests read to follow the start step by step. It is
// resolved at each call, and value() makes a missing data folder an error at once instead of an
// odd path.
fs::path boot_log_file() {
    return platform::local_app_data_dir().value() / "Ordovan" / "logs" / "boot.log";
}

// The launcher of the real program, finding the demo backend beside the built ordovan.
main::SetupAttachments with_backend() {
    return with_demo_backend(ORDOVAN_PROGRAM);
}

// Waits until `line` has been printed once; when it never is, says what was printed instead
// and what the boot trace holds.
::testing::AssertionResult printed_once(const platform::CapturedLines& lines,
                                        const std::string& line, std::chrono::seconds limit) {
    // Whole lines are compared, and the count must be exactly 1 at some poll. A line already
    // printed twice by the first poll therefore runs out the limit and fails, while a repeat that
    // comes after the success goes unseen here; tests that care count again later.
    if (wait_until([&] { return std::ranges::count(lines.output(), line) == 1; }, limit)) {
        return ::testing::AssertionSuccess();
    }
    // The captured lines are read afresh after the wait, so the message also shows what was
    // printed up to the time limit.
    auto failure = ::testing::AssertionFailure() << "not printed once: " << line << "\nprinted:\n";
    for (const std::string& printed : lines.output())
        failure << printed << "\n";
    return failure << "boot trace:\n" << read_file_if_any(boot_log_file());
}

// True means the trace says the main window was shown, not that the interface has loaded in it.
// Tests that go on to talk to the page therefore wait with wait_for_page as well.
bool handed_over() {
    return read_file_if_any(boot_log_file()).find("fastapi_thread: main_window_shown") !=
           std::string::npos;
}

// Gives a copy of the id recorded at this moment, or nothing when the slot holds no process. Tests
// compare two results to tell whether the backend stayed the same one or was replaced.
std::optional<platform::ProcessId> backend_id(ShellUnderTest& app) {
    main::BackendProcess& slot = app.application().backend();
    // Held until the return, so that the check for a process and the reading of its id see the
    // same state of a slot that the shell changes while it runs.
    std::scoped_lock lock(slot.lock);
    if (!slot.process) return std::nullopt;
    return slot.process->id();
}

// Starts with the main window hidden and follows the hand-over from both sides: first what the
// windows show, then the order of the steps left in the boot trace.
TEST(BackendHandOver, SplashThenTheInterfaceInTheMainWindow) {
    ShellUnderTest app(placeholder_url.toStdString(), /*main_visible=*/false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s)) << read_file_if_any(boot_log_file());
    ASSERT_TRUE(wait_for_page("main", interface_url));
    EXPECT_TRUE(shell_window("main")->isVisible());
    // Waited for rather than checked at once, as the splash may still be there when the interface
    // has loaded.
    EXPECT_TRUE(wait_until([] { return shell_window("splashscreen") == nullptr; }, 10s));
    EXPECT_EQ(evaluate("main", QStringLiteral("typeof window.ordovanShell"))->toString(),
              QStringLiteral("object"));
    // A condition that is never true turns the wait into a fixed pause, here of 1.5 seconds.
    wait_until([] { return false; }, 1500ms);  // let the interface paint
    screenshot("demo-interface");

    const std::string trace = read_file_if_any(boot_log_file());
    std::size_t at = 0;
    for (const char* step :
         {"fastapi_thread: enter", "fastapi_thread: before_integrity_resolution",
          "fastapi_thread: integrity_skipped_binary_not_found", "fastapi_thread: before_spawn",
          "fastapi_thread: spawn_returned", "fastapi_thread: wait_for_server_start",
          "fastapi_thread: navigate_eval_ok", "fastapi_thread: main_window_shown"}) {
        // Each search starts where the previous step was found, so the steps must appear in the
        // listed order, with other lines allowed between them. Once a step is missing, `at` is
        // npos and the later searches fail too: the first failure reported is the one to look at.
        at = trace.find(step, at);
        EXPECT_NE(at, std::string::npos) << step << " in\n" << trace;
    }
}

// Names without their values, taken from the process's own table. The set keeps them sorted, which
// the set_difference in the test below relies on.
std::set<std::string> environment_names() {
    std::set<std::string> names;
    // The table has no length; a null pointer marks its end.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // For "LANG=fr" the name is the 4 characters before the sign. An entry without '=' is kept
        // whole, since find then gives npos.
        names.emplace(text.substr(0, text.find('=')));
    }
    return names;
}

// The backend's thread reads the environment while the engine starts: a variable added then
// would move the environment's table under that thread.
TEST(BackendHandOver, TheEngineStartingAddsNoVariable) {
    // Taken before the shell exists, so that a variable added anywhere between its construction
    // and the loaded interface shows up as new.
    const std::set<std::string> before = environment_names();
    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s)) << read_file_if_any(boot_log_file());
    ASSERT_TRUE(wait_for_page("main", interface_url));
    std::vector<std::string> added;
    // Keeps the names present now and absent before. A variable that was removed, or whose value
    // alone changed, does not appear here.
    std::ranges::set_difference(environment_names(), before, std::back_inserter(added));
    EXPECT_TRUE(added.empty()) << fmt::format("added: {}", fmt::join(added, ", "));
}

// Under "zone", closing the main window must hide it and leave the backend running, and restoring
// it must show the same window again, several times over.
TEST(BackendHandOver, ZoneHidesTheWindowAndKeepsTheSameBackend) {
    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s));
    // Written once the shell is already running, so the close below has to go by the setting as it
    // stands then.
    ASSERT_TRUE(config::set_close_behavior(config::ui_state_path(), "zone").has_value());
    const auto backend = backend_id(app);
    ASSERT_TRUE(backend.has_value());
    // Each round begins by waiting for the window to be visible, which in rounds two and three
    // also checks the restore that ended the round before.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(wait_until([] { return shell_window("main")->isVisible(); }, 10s));
        shell_window("main")->close();
        EXPECT_TRUE(wait_until([] { return !shell_window("main")->isVisible(); }, 10s));
        main::restore_main_window(app.shell());
    }
    // Both sides are optionals: a slot emptied in the meantime fails here just as a new id does.
    EXPECT_EQ(backend_id(app), backend);
    // The same id in the slot would not be enough, as the slot could still hold a process that has
    // ended.
    EXPECT_TRUE(platform::process_running(*backend));
}

TEST(BackendHandOver, BackendThatNeverAnswersReady) {
    {
        ScopedEnvironment environment;
        // Set before the shell is built, because the backend it starts takes its environment from
        // this process. The scope outlives the shell, being declared first and so destroyed last.
        environment.set("ORDOVAN_DEMO_NEVER_READY", std::string("1"));
        std::error_code ignored;
        // Removes the trace of earlier tests, so that the lines looked for below, and above all
        // the one that must be absent, speak of this run. A file that is not there is no error.
        fs::remove(boot_log_file(), ignored);
        platform::CapturedLines lines;
        ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
        const std::string failure =
            "Erreur au démarrage du serveur: Le serveur n'a pas pu démarrer dans le temps imparti";
        // The long limit leaves room for the shell's own wait to run out first, which is what
        // prints this line.
        ASSERT_TRUE(printed_once(lines, failure, 150s));
        const std::string trace = read_file_if_any(boot_log_file());
        // Ten lines are expected, for attempts 4, 8, 12 and so on up to 40. The line ending is
        // part of the text searched for: without it, "attempt=4" would also be found in
        // "attempt=40".
        for (int attempt = 4; attempt <= 40; attempt += 4) {
            EXPECT_NE(trace.find("wait_for_server: still_waiting attempt=" +
                                 std::to_string(attempt) + "\r\n"),
                      std::string::npos)
                << attempt;
        }
        // 44 would be the next multiple of 4, so its absence shows that the waiting stopped before
        // reaching it.
        EXPECT_EQ(trace.find("attempt=44"), std::string::npos);
        // A failed start leaves the user on the splash: the main window stays hidden and the
        // splash is not closed.
        EXPECT_FALSE(shell_window("main")->isVisible());
        EXPECT_NE(shell_window("splashscreen"), nullptr);
    }
}

TEST(BackendHandOver, BackendThatEndsAtStartStopsTheWaitAtOnce) {
    ScopedEnvironment environment;
    // The backend ends with code 3 as soon as it starts; the same 3 must come back in the message
    // shown to the user.
    environment.set("ORDOVAN_DEMO_EXIT_AT_START", std::string("3"));
    std::error_code ignored;
    fs::remove(boot_log_file(), ignored);
    platform::CapturedLines lines;
    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    const std::string failure =
        "Erreur au démarrage du serveur: Le serveur s'est arrêté pendant "
        "son démarrage (code de sortie 3)";
    ASSERT_TRUE(printed_once(lines, failure, 60s));
    const std::string trace = read_file_if_any(boot_log_file());
    // The attempt number is left open, since it depends on how soon the end of the process is
    // noticed.
    EXPECT_NE(trace.find("wait_for_server: backend_exited attempt="), std::string::npos) << trace;
    // The test above finds the first "still_waiting" at attempt 4. None at all here means that the
    // wait was cut short before that, not run to its end.
    EXPECT_EQ(trace.find("still_waiting"), std::string::npos) << trace;
    // The ended process must also have been taken out of the slot, so that nothing later treats it
    // as a running backend.
    EXPECT_FALSE(backend_id(app).has_value());
    EXPECT_FALSE(shell_window("main")->isVisible());
    ASSERT_NE(shell_window("splashscreen"), nullptr);
    wait_until([] { return false; }, 1000ms);  // let the splash show the error
    screenshot("splash-backend-ended");
}

// A backend of ours that an earlier run left on the port, with that run's token: it is swept
// before ours starts, and the relays work with this run's token.
TEST(BackendHandOver, LeftoverBackendOfOursIsReplaced) {
    // The demo backend's file in the folder beside the built program, under the name that carries
    // the platform's triple.
    const fs::path backend_program = fs::path(ORDOVAN_PROGRAM).parent_path() / "binaries" /
                                     "backend" / main::backend_names("ordovan_backend").triple;
    // Started by the test itself with a token of its own, "stale", which differs from the one the
    // shell gives its backend.
    auto stale = platform::Process::start({.program = backend_program,
                                           .set_environment = {{"ORDOVAN_SECURITY_TOKEN", "stale"}},
                                           .output = platform::OutputMode::discard});
    ASSERT_TRUE(stale.has_value()) << stale.error();
    // The shell must not start before the port is held, or it could look for a leftover too early
    // and find nothing to sweep.
    ASSERT_TRUE(wait_until([] { return !platform::loopback_port_holders(8001).value().empty(); }));

    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s)) << read_file_if_any(boot_log_file());
    EXPECT_NE(read_file_if_any(boot_log_file()).find("fastapi_thread: leftover_backend_stopped"),
              std::string::npos);
    // An exit code of 128 plus the signal's number means ended by that signal: SIGKILL is 9, hence
    // 137. It shows that the old process was killed and did not end by itself.
    EXPECT_EQ(stale->wait(), 128 + SIGKILL);
    ASSERT_TRUE(wait_for_page("main", interface_url));
    const platform::Json config = run_async(
        "main",
        QStringLiteral("return await window.ordovanShell.invoke('get_api_access_config');"));
    // run_async hands back a failed call as an object with an "error" key, so both its absence and
    // the presence of a real field are checked.
    EXPECT_FALSE(config.contains("error")) << config.dump();
    EXPECT_TRUE(config.contains("mode")) << config.dump();
}

TEST(BackendHandOver, LocalApiClientsManagedFromTheInterface) {
    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s));
    ASSERT_TRUE(wait_for_page("main", interface_url));
    // One script makes all the calls in order, each awaited before the next, as the later ones
    // depend on the earlier. `settle` turns a promise into {value} or {error}, so that a refused
    // call is recorded in the result instead of ending the script.
    const platform::Json outcome = run_async("main", QStringLiteral(R"js(
        const shell = window.ordovanShell;
        const settle = (promise) => promise.then((value) => ({value}), (error) => ({error}));
        const pending = await shell.invoke("get_pending_authorizations");
        return {
            pending: pending.pending.map((client) => client.client_id),
            authorize: await settle(shell.invoke("resolve_authorization",
                {clientId: "lims-bridge", authorized: true, remember: true})),
            after: (await shell.invoke("get_pending_authorizations")).pending.length,
            config: await shell.invoke("get_api_access_config"),
            mode: await settle(shell.invoke("set_api_access_mode", {mode: "allow_all"})),
            badMode: await settle(shell.invoke("set_api_access_mode", {mode: "everything"})),
            revoke: await settle(shell.invoke("revoke_api_client", {clientId: "lims-bridge"})),
            again: await settle(shell.invoke("revoke_api_client", {clientId: "lims-bridge"})),
            modeNow: (await shell.invoke("get_api_access_config")).mode,
        };
    )js"));
    // The demo backend starts with two clients waiting, and the order counts. Authorizing
    // "lims-bridge" leaves one, which is the 1 expected for "after".
    EXPECT_EQ(outcome["pending"], platform::Json::parse(R"(["lims-bridge","field-tablet-07"])"))
        << outcome.dump();
    EXPECT_EQ(outcome["authorize"]["value"], true);
    EXPECT_EQ(outcome["after"], 1);
    EXPECT_EQ(outcome["config"]["authorized_clients"][0]["client_id"], "lims-bridge");
    EXPECT_EQ(outcome["mode"]["value"], true);
    // Only the start of the message is compared, up to the host and port; the rest of the address
    // is left open.
    EXPECT_TRUE(outcome["badMode"]["error"].get<std::string>().starts_with(
        "HTTP status client error (400 Bad Request) for url (http://127.0.0.1:8001/"))
        << outcome.dump();
    EXPECT_EQ(outcome["revoke"]["value"], true);
    // The first revocation has already removed the client, so the second finds none and is
    // answered with 404.
    EXPECT_TRUE(outcome["again"]["error"].get<std::string>().find("404") != std::string::npos);
    // Read last, after the refused "everything": the refusal must leave the mode set just before
    // it in place.
    EXPECT_EQ(outcome["modeNow"], "allow_all");
}

// The backend dies mid-run, as a crash would end it: the pages hear it ended, a backend with the
// same token comes up in its place, the pages hear it is ready, and the interface loads again.
TEST(BackendRestarts, ABackendThatEndsByItselfIsStartedAgain) {
    platform::CapturedLines lines;
    ShellUnderTest app(placeholder_url.toStdString(), /*main_visible=*/false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s)) << read_file_if_any(boot_log_file());
    ASSERT_TRUE(wait_for_page("main", interface_url));
    // Kept to be killed below, then compared with the id of the backend that takes its place.
    const auto first = backend_id(app);
    ASSERT_TRUE(first.has_value());
    // What the page hears outlives its reload.
    run_async("main", QStringLiteral(R"(
        await window.ordovanShell.event.listen("ordovan://backend", (e) => {
            const heard = JSON.parse(localStorage.getItem("heard") || "[]");
            heard.push(e.payload);
            localStorage.setItem("heard", JSON.stringify(heard));
        });
        return true;)"));

    // The kill goes around the shell, which did not ask for it and must find out by itself that
    // the process has ended.
    ASSERT_TRUE(platform::kill_process_tree(*first).has_value());
    ASSERT_TRUE(printed_once(lines, "[FastAPI] Backend redémarré", 60s));
    const int killed = 128 + SIGKILL;
    // Counted only after the restart line has appeared, by which time the line about the end must
    // be there, once, with code 137.
    EXPECT_EQ(std::ranges::count(
                  lines.output(),
                  fmt::format("[FastAPI] Le backend s'est arrêté de lui-même (code de sortie {})",
                              killed)),
              1);
    const auto second = backend_id(app);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(second, first);
    // The doubled braces are how fmt writes a single one. The text becomes
    // [{"state":"ended","code":137},{"state":"ready"}], compared as a string: the order of the
    // keys counts, and a third event would fail.
    const QString expected_heard = QString::fromStdString(
        fmt::format(R"([{{"state":"ended","code":{}}},{{"state":"ready"}}])", killed));
    ASSERT_TRUE(wait_until([&] {
        auto heard = evaluate("main", QStringLiteral("localStorage.getItem('heard')"));
        return heard && heard->toString() == expected_heard;
    }));
    ASSERT_TRUE(wait_for_page("main", interface_url));
    // The new backend takes the run's token: the relays through the shell go on working.
    const platform::Json config = run_async(
        "main",
        QStringLiteral("return await window.ordovanShell.invoke('get_api_access_config');"));
    EXPECT_FALSE(config.contains("error")) << config.dump();
}

// A backend that ends at every start is started again three times, then the main window says it
// stopped; its button starts it again.
TEST(BackendRestarts, ABackendThatKeepsEndingIsGivenUpOn) {
    platform::CapturedLines lines;
    ScopedEnvironment environment;
    // The delay lets each backend answer and be handed over before it ends with code 7. The
    // variable stays set during the restarts, so the backends started again end in the same way.
    environment.set("ORDOVAN_DEMO_EXIT_AFTER_MS", std::string("2500"));
    ShellUnderTest app(placeholder_url.toStdString(), /*main_visible=*/false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s)) << read_file_if_any(boot_log_file());
    // The limit has to cover the whole series: the first backend, its three replacements and the
    // pauses between them.
    ASSERT_TRUE(printed_once(
        lines, "[FastAPI] Le backend s'arrête sans cesse : il n'est plus redémarré", 90s));
    for (int restart = 1; restart <= 3; ++restart) {
        // "(1/3)", "(2/3)" and "(3/3)" must each be there exactly once, so the counter neither
        // skips a number nor starts over.
        EXPECT_EQ(
            std::ranges::count(lines.output(),
                               fmt::format("[FastAPI] Redémarrage du backend ({}/3)", restart)),
            1);
    }
    const QString notice = QStringLiteral("ordovan://app/notice_ordovan.html");
    // Only the beginning of the address is compared, leaving open what may follow the page's name.
    ASSERT_TRUE(wait_until(
        [&] { return shell_window("main")->page()->url().toString().startsWith(notice); }));
    ASSERT_TRUE(wait_until([] {
        auto message =
            evaluate("main", QStringLiteral("document.getElementById('message').textContent"));
        return message && message->toString().contains(QStringLiteral("code de sortie 7"));
    }));
    // Its last lines of output, the last one saying why.
    EXPECT_TRUE(evaluate("main", QStringLiteral("document.getElementById('details').textContent"))
                    ->toString()
                    .contains(QStringLiteral("[demo] ending by itself with code 7")));
    screenshot("backend-stopped-notice");
    // While it is down, a relay fails at once with the reason.
    const platform::Json down = run_async(
        "main",
        QStringLiteral("return await window.ordovanShell.invoke('get_api_access_config');"));
    // The whole answer is compared, so it must hold this reason and nothing else.
    EXPECT_EQ(down, platform::Json({{"error", "Le serveur local est arrêté"}}));

    // Must come before the click: the backend started by the button would otherwise inherit the
    // variable and end again after 2.5 seconds.
    environment.unset("ORDOVAN_DEMO_EXIT_AFTER_MS");
    const auto restarted = [&lines] {
        return std::ranges::count(lines.output(), "[FastAPI] Backend redémarré");
    };
    // The automatic restarts may already have printed this same line, so the test waits for one
    // more than the count taken before the click. That is also why printed_once does not serve
    // here.
    const auto restarted_before = restarted();
    evaluate("main", QStringLiteral("document.getElementById('action').click()"));
    ASSERT_TRUE(wait_until([&] { return restarted() == restarted_before + 1; }, 60s));
    EXPECT_TRUE(wait_for_page("main", interface_url));
}

// Run as a child by the test below: hands over, then closes the main window under "quitter";
// the process ends once the quit is done.
TEST(QuitProbe, ClosesTheMainWindow) {
    // In an ordinary run of the whole suite the variable is missing and the probe is skipped.
    // Without this, closing the window would end the test program itself.
    if (!platform::environment_variable("ORDOVAN_QUIT_PROBE_FILE")) GTEST_SKIP();
    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s));
    // The temporary stream is closed at the end of this statement, so the id is on file before the
    // close below can end the process.
    std::ofstream(*platform::environment_variable("ORDOVAN_QUIT_PROBE_FILE")) << *backend_id(app);
    ASSERT_TRUE(config::set_close_behavior(config::ui_state_path(), "quitter").has_value());
    shell_window("main")->close();
    // Keeps the test going while the quit proceeds. The process is expected to end inside this
    // wait, so the failure after it is reached only when the quit did not happen, and then gives
    // the parent a non-zero exit code.
    wait_until([] { return false; }, 60s);
    ADD_FAILURE() << "the process should have ended";
}

// The same, the page closing its own window by label.
TEST(QuitProbe, ClosesTheMainWindowByLabel) {
    if (!platform::environment_variable("ORDOVAN_QUIT_PROBE_FILE")) GTEST_SKIP();
    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s));
    std::ofstream(*platform::environment_variable("ORDOVAN_QUIT_PROBE_FILE")) << *backend_id(app);
    // The hand-over has only asked for the interface: the call must come from the interface's
    // page, which has the shell's channel.
    ASSERT_TRUE(wait_for_page("main", interface_url));
    ASSERT_TRUE(config::set_close_behavior(config::ui_state_path(), "quitter").has_value());
    // The answer may never arrive, since the call itself leads to the end of the process; it
    // serves only the failure message.
    const platform::Json outcome = run_async(
        "main",
        QStringLiteral(
            "return window.ordovanShell.invoke('fenetre_panneau_fermer', {label: 'main'});"));
    wait_until([] { return false; }, 60s);
    ADD_FAILURE() << "the process should have ended; the call answered " << outcome.dump();
}

// Built without the demo backend, so the slot is empty when the menu's action asks for the backend
// to be stopped. Nothing is written to the probe file here; the variable only tells that the test
// runs as a child.
TEST(QuitProbe, QuitsFromTheTrayWithoutABackend) {
    if (!platform::environment_variable("ORDOVAN_QUIT_PROBE_FILE")) GTEST_SKIP();
    ShellUnderTest app(placeholder_url.toStdString(), false);
    main::on_tray_menu_click(
        {config::ui_state_path(),
         [&] { main::stop_backend(app.application().backend(), main::shutdown_settings()); }},
        app.shell(), "plateau_quitter");
    wait_until([] { return false; }, 60s);
    ADD_FAILURE() << "the process should have ended";
}

// Run as a child by the test below: hands over, holds an OMBREL run (the tool and a helper it
// started), writes the ids of the backend, the tool and its helper, then waits to be killed.
TEST(DeathProbe, HoldsTheBackendAndAToolRun) {
    // The same guard as in the quit probes: without the file's path, an ordinary run would sit
    // here for ten minutes.
    const auto file = platform::environment_variable("ORDOVAN_DEATH_PROBE_FILE");
    if (!file) GTEST_SKIP();
    ShellUnderTest app(placeholder_url.toStdString(), false, with_backend());
    ASSERT_TRUE(wait_until(handed_over, 60s));
    TempDir work;
    write_file(work / "modele.ir", "{}");
    ScopedEnvironment environment;
    // Set before the thread starts the tool, which inherits it and then keeps its run open.
    environment.set("OMBREL_DEMO_HOLD_RUN", std::string("1"));
    // The run is started from a thread that ends when the run does: never, here.
    std::thread([folder = work.path()] {
        (void)ombrel::run_tool(OMBREL_DEMO_TOOL, {"run", "modele.ir", "-o", "resultats.json"},
                               folder, 7);
    }).detach();
    // The file appears once the held run is up; its content supplies the ids of the tool and its
    // helper.
    ASSERT_TRUE(wait_until([&] { return fs::exists(work / "attente.pid"); }, 60s));
    // Written under another name and renamed when complete. The parent waits for the final name to
    // exist, so it cannot read a file with only some of the three ids.
    write_file(fs::path(*file + ".partial"),
               std::to_string(*backend_id(app)) + " " + read_file_if_any(work / "attente.pid"));
    fs::rename(*file + ".partial", *file);
    wait_until([] { return false; }, 600s);
}

TEST(DeathLink, KillingTheShellEndsItsBackendAndItsToolRun) {
    TempDir dir;
    // The test program starts itself again, with a filter that selects the probe alone, so that
    // the shell to be killed lives in a process of its own.
    auto probe = platform::Process::start(
        {.program = platform::executable_path().value(),
         .arguments = {"--gtest_filter=DeathProbe.HoldsTheBackendAndAToolRun"},
         .set_environment = {{"ORDOVAN_DEATH_PROBE_FILE", (dir / "ids").string()}},
         .output = platform::OutputMode::discard});
    ASSERT_TRUE(probe.has_value()) << probe.error();
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "ids"); }, 120s));
    std::istringstream ids(read_file_if_any(dir / "ids"));
    platform::ProcessId backend = 0;
    platform::ProcessId tool = 0;
    platform::ProcessId helper = 0;
    // The order is that of the probe's file: backend, tool, helper. An id that cannot be read
    // stays 0, which the check on `helper` further down turns into a failure.
    ids >> backend >> tool >> helper;
    ASSERT_TRUE(platform::process_running(backend));
    ASSERT_TRUE(platform::process_running(tool));

    // The shell alone, as a crash would end it: nothing of its own stopping runs.
    const auto killed_at = std::chrono::steady_clock::now();
    ASSERT_TRUE(probe->kill().has_value());
    (void)probe->wait();
    ASSERT_NE(helper, 0);
    // The three must all be gone at the same poll. The first two were seen running before the
    // kill, so their absence is an effect of it.
    EXPECT_TRUE(wait_until(
        [&] {
            return !platform::process_running(backend) && !platform::process_running(tool) &&
                   !platform::process_running(helper);
        },
        10s));
    // The time runs up to the poll that found them gone, so it is slightly longer than the real
    // one. When the wait above fails, the line is still printed and shows about the limit of 10
    // seconds.
    std::printf("backend and tool run gone %lld ms after the shell was killed\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - killed_at)
                                           .count()));
    // What the shell's web engine left in its group.
    (void)platform::kill_process_tree(probe->id());
}

// What is left of a probe once it has ended: its exit code, the standard output it printed, and
// the text it put in its file, where the closing probes write the backend's id.
struct ProbeRun {
    int exit_code;
    std::string output;
    std::string recorded;
};

// Runs one QuitProbe test in a child process, since a quit that succeeds ends the process it runs
// in. It returns only when the child has ended.
ProbeRun run_probe(const char* test) {
    TempDir dir;
    auto probe = platform::Process::start(
        {.program = platform::executable_path().value(),
         .arguments = {std::string("--gtest_filter=QuitProbe.") + test},
         .set_environment = {{"ORDOVAN_QUIT_PROBE_FILE", (dir / "probe").string()}},
         .output = platform::OutputMode::capture});
    EXPECT_TRUE(probe.has_value());
    auto output = probe->wait_with_output();
    // The file is read while the return value is built, before `dir` goes out of scope and takes
    // the folder with it.
    return {output->exit_code, output->standard_output, read_file_if_any(dir / "probe")};
}

TEST(Quitting, ClosingUnderQuitterStopsTheBackendAndEndsWithZero) {
    // By the window's close button, and by the page asking to close the window by label.
    for (const char* probe : {"ClosesTheMainWindow", "ClosesTheMainWindowByLabel"}) {
        SCOPED_TRACE(probe);
        const ProbeRun run = run_probe(probe);
        // A zero means that the child neither failed a check nor was ended by a signal. A skipped
        // probe would also give zero, but the checks below need the recorded id and the printed
        // lines.
        EXPECT_EQ(run.exit_code, 0) << run.output;
        // The child's backend is looked up by the id it recorded; an empty record makes stoll
        // throw, which fails the test.
        const platform::ProcessId backend = std::stoll(run.recorded);
        EXPECT_FALSE(platform::process_running(backend));
        std::size_t at = 0;
        for (const char* line : {"[Diagnostic] CloseRequested recu a ",
                                 "[App] Fermeture demandée - arrêt du backend...",
                                 "shutdown requested by desktop-close", "[App] Backend arrêté"}) {
            // As with the boot trace, each search starts from the previous match: the close
            // request, the stop being asked for, the backend's own word on it and the end must
            // come in this order.
            at = run.output.find(line, at);
            EXPECT_NE(at, std::string::npos) << line << " in\n" << run.output;
        }
    }
}

TEST(Quitting, TrayQuitWithNoBackendRecorded) {
    const ProbeRun run = run_probe("QuitsFromTheTrayWithoutABackend");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    const auto quit = run.output.find("[App] Quitter demande depuis la zone de notification\n");
    ASSERT_NE(quit, std::string::npos) << run.output;
    // Searched from the tray line onwards, so the message counts only when it comes after the
    // request to quit.
    EXPECT_NE(run.output.find("[App] Aucun backend suivi à arrêter\n", quit), std::string::npos);
}

}  // namespace
}  // namespace ordovan::testing
