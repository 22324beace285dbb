// Who gets the command channel and the token: hostile set-ups around port 8001, each judged from
// outside the shell, and pages that leave the granted origin.
#include <gtest/gtest.h>

#include <httplib.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "shell/qt/shell_window.h"
#include "support/temp_dir.h"
#include "window/window_harness.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;

std::string contents_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path boot_log_file() {
    return platform::local_app_data_dir().value() / "Ordovan" / "logs" / "boot.log";
}

// A stranger's server on port 8001: it answers ready and serves a page that tries the channel
// and the token and reports what it got. It records every request it receives.
class StrangerServer {
public:
    explicit StrangerServer(const std::string& host, int port = 8001) {
        server_.Get("/api/ready", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(R"({"ready": true})", "application/json");
        });
        server_.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(R"(<!DOCTYPE html><html><body>stranger<script>
                (async () => {
                  let token = "none";
                  try { token = await window.ordovanShell.invoke("get_security_token"); } catch (e) {}
                  fetch("/report?shell=" + typeof window.ordovanShell + "&qt=" + typeof window.qt +
                        "&token=" + encodeURIComponent(token));
                })();
                </script></body></html>)",
                                 "text/html");
        });
        server_.Get("/report", [this](const httplib::Request& request, httplib::Response&) {
            record(request);
        });
        if (!server_.bind_to_port(host, port)) throw std::runtime_error("the stranger cannot bind");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StrangerServer() {
        server_.stop();
        thread_.join();
    }

    // "METHOD path?query", and "+token" when the request carried the shell's token header.
    std::vector<std::string> requests() {
        std::scoped_lock lock(mutex_);
        return requests_;
    }

private:
    void record(const httplib::Request& request) {
        std::string line = request.method + " " + request.target;
        if (request.has_header("X-Ordovan-Token")) line += " +token";
        std::scoped_lock lock(mutex_);
        requests_.push_back(line);
    }

    std::mutex mutex_;
    std::vector<std::string> requests_;
    httplib::Server server_;
    std::thread thread_;
};

// The ordovan program as a user starts it, until its backend thread is done: what it printed
// and its boot trace. `meanwhile` runs once, when its output first shows `meanwhile_line`.
struct ProgramRun {
    std::string output;
    std::string trace;
};

ProgramRun run_program(std::vector<std::pair<std::string, std::string>> environment,
                       const std::string& meanwhile_line = {},
                       const std::function<void()>& meanwhile = {}) {
    TempDir dir;
    std::error_code ignored;
    fs::remove(boot_log_file(), ignored);
    const fs::path output = dir / "output.txt";
    auto program = platform::Process::start(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" >\"$1\" 2>&1", ORDOVAN_PROGRAM, output.string()},
         .set_environment = std::move(environment)});
    EXPECT_TRUE(program.has_value()) << program.error();
    if (!program) return {};
    bool meanwhile_done = meanwhile_line.empty();
    const bool settled = wait_until(
        [&] {
            const std::string trace = contents_of(boot_log_file());
            if (!meanwhile_done && contents_of(output).find(meanwhile_line) != std::string::npos) {
                meanwhile();
                meanwhile_done = true;
            }
            for (const char* end : {"fastapi_thread: main_window_shown", "fastapi_thread: port_taken",
                                    "fastapi_thread: wait_for_server_failed",
                                    "fastapi_thread: spawn_failed"}) {
                if (trace.find(end) != std::string::npos) return true;
            }
            return false;
        },
        90s);
    // Let a page that was loaded anyway have its say, then take a picture of the splash.
    wait_until([] { return false; }, 1500ms);
    screenshot("hostile-port-" + std::to_string(::getpid()));
    EXPECT_TRUE(platform::kill_process_tree(program->id()).has_value());
    EXPECT_TRUE(program->wait().has_value());
    EXPECT_TRUE(settled) << contents_of(output);
    return {contents_of(output), contents_of(boot_log_file())};
}

std::string this_program_holds_port() {
    return "Le port 8001 est occupé par un autre programme : " +
           platform::executable_path().value().filename().string().substr(0, 15) +
           " (processus " + std::to_string(::getpid()) + ")";
}

TEST(HostilePort, ForeignServerOnTheIpv6Loopback) {
    // The web engine resolves "localhost" to ::1 first; our backend answers on 127.0.0.1. The
    // stranger comes once our backend has started (before, the start itself is refused).
    std::optional<StrangerServer> stranger;
    const ProgramRun run = run_program({}, "fastapi_thread: spawn_returned",
                                       [&] { stranger.emplace("::1"); });

    EXPECT_NE(run.output.find("Erreur au démarrage du serveur: " + this_program_holds_port()),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.trace.find("navigate_eval_ok"), std::string::npos) << run.trace;
    ASSERT_TRUE(stranger.has_value());
    EXPECT_EQ(stranger->requests(), std::vector<std::string>{}) << "the stranger was reached";
}

TEST(HostilePort, ForeignHolderBeforeTheStart) {
    StrangerServer stranger("127.0.0.1");
    const ProgramRun run = run_program({});

    EXPECT_NE(run.output.find("Erreur au lancement de FastAPI: " + this_program_holds_port()),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.trace.find("spawn_returned"), std::string::npos) << run.trace;
    EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
}

TEST(HostilePort, OurBackendEndsWhileAStrangerAnswersReady) {
    std::optional<StrangerServer> stranger;
    // The stranger answers from the moment our backend says it ends.
    const ProgramRun run = run_program({{"ORDOVAN_DEMO_EXIT_AT_START", "3"}},
                                       "exiting at start with code 3",
                                       [&] { stranger.emplace("127.0.0.1"); });

    EXPECT_NE(run.output.find("Erreur au démarrage du serveur: Le serveur s'est arrêté pendant "
                              "son démarrage (code de sortie 3)"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.trace.find("wait_for_server: backend_exited"), std::string::npos) << run.trace;
    EXPECT_EQ(run.trace.find("navigate_eval_ok"), std::string::npos) << run.trace;
    ASSERT_TRUE(stranger.has_value());
    for (const std::string& request : stranger->requests()) {
        EXPECT_TRUE(request.starts_with("GET /api/ready")) << request;
    }
}

// A granted window that follows a link to another local server stays a browser window, as plain
// web content: no object, no events, no replies.
TEST(GrantedWindow, LinkToAnotherLocalPortGetsNothing) {
    TestPageServer ours;
    ours.page("/page.html", R"(<!DOCTYPE html><html><body>
        <a id="away" href="http://localhost:9999/">away</a></body></html>)");
    StrangerServer stranger("127.0.0.1", 9999);
    ShellUnderTest app("http://localhost:8001/page.html");
    ASSERT_TRUE(wait_for_page("main", QStringLiteral("http://localhost:8001/page.html")));
    shell::qt::ShellWindow* main_window = shell_window("main");
    const QString caller = main_window->page()->origin();

    evaluate("main", QStringLiteral("document.getElementById('away').click()"));
    ASSERT_TRUE(wait_until([&] {
        for (const std::string& request : stranger.requests()) {
            if (request.starts_with("GET /report")) return true;
        }
        return false;
    }));
    EXPECT_EQ(stranger.requests().back(), "GET /report?shell=undefined&qt=undefined&token=none");
    // From now on the window shows the stranger's page: nothing may go out to it.
    int sent_out = 0;
    QObject::connect(main_window->page()->bridge(), &shell::qt::PageBridge::eventEmitted,
                     [&] { ++sent_out; });
    QObject::connect(main_window->page()->bridge(), &shell::qt::PageBridge::replied,
                     [&] { ++sent_out; });

    // An event, a broadcast from another granted window, and a reply to a call the granted page
    // made before it left.
    ASSERT_TRUE(app.shell().find_window("main")->emit_event("loading-status", "x").has_value());
    ASSERT_TRUE(app.open_window("panneau-1", QStringLiteral("http://localhost:8001/page.html")));
    run_async("panneau-1",
              QStringLiteral("return await window.ordovanShell.event.emit('hello', {a: 1});"));
    main_window->page()->reply(QStringLiteral("1"), true, QStringLiteral("\"secret\""), caller);
    wait_until([] { return false; }, 500ms);
    EXPECT_EQ(sent_out, 0);
}

// Events kept for a window whose page has not listened yet go only to a page of the origin they
// were sent to.
TEST(GrantedWindow, KeptEventsAreDroppedWhenTheOriginChanges) {
    TestPageServer ours;
    ours.page("/listener.html", R"(<!DOCTYPE html><html><body><script>
        window.received = [];
        window.ordovanShell.event.listen("early", (e) => window.received.push(e.payload));
        </script></body></html>)");
    ShellUnderTest app("ordovan://app/index.html");
    shell::WindowSpec panel;
    panel.label = "panneau-1";
    panel.url = "ordovan://app/index.html";
    auto window = app.shell().create_window(panel);
    ASSERT_TRUE(window.has_value());
    // Kept for the embedded page, which has not loaded yet; the window moves on at once.
    ASSERT_TRUE((*window)->emit_event("early", 1).has_value());
    shell_window("panneau-1")->page()->setUrl(
        QUrl(QStringLiteral("http://localhost:8001/listener.html")));
    ASSERT_TRUE((*window)->emit_event("early", 2).has_value());
    ASSERT_TRUE(wait_for_page("panneau-1", QStringLiteral("http://localhost:8001/listener.html")));
    ASSERT_TRUE(wait_until([] {
        auto received = evaluate("panneau-1", QStringLiteral("JSON.stringify(window.received)"));
        return received && received->toString() == QStringLiteral("[2]");
    }));
}

}  // namespace
}  // namespace ordovan::testing
