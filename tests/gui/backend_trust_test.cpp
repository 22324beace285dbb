// Who gets the command channel and the token: hostile set-ups around port 8001, each judged from
// outside the shell, and pages that leave the granted origin.
#include <gtest/gtest.h>

#include <httplib.h>

#include <QWebEnginePage>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "gui/window_harness.h"
#include "main/backend_port.h"
#include "main/backend_shutdown.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "shell/qt/shell_window.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;

fs::path boot_log_file() {
    return platform::local_app_data_dir().value() / "Ordovan" / "logs" / "boot.log";
}

// A stranger's server on port 8001: it answers ready and serves a page that tries the channel
// and the token and reports what it got. It records every request it receives.
class StrangerServer {
public:
    explicit StrangerServer(const std::string& host, int port = 8001) {
        server_.Get("/api/ready",
                    [this](const httplib::Request& request, httplib::Response& response) {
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
        // Connections of the backend it follows may still linger on the port.
        server_.set_socket_options([](socket_t socket) {
            const int yes = 1;
            ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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
            const std::string trace = read_file_if_any(boot_log_file());
            if (!meanwhile_done &&
                read_file_if_any(output).find(meanwhile_line) != std::string::npos) {
                meanwhile();
                meanwhile_done = true;
            }
            for (const char* end :
                 {"fastapi_thread: main_window_shown", "fastapi_thread: port_taken",
                  "fastapi_thread: wait_for_server_failed", "fastapi_thread: spawn_failed"}) {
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
    EXPECT_TRUE(settled) << read_file_if_any(output);
    return {read_file_if_any(output), read_file_if_any(boot_log_file())};
}

std::string this_program_holds_port() {
    return "Le port 8001 est occupé par un autre programme : " +
           platform::executable_path().value().filename().string().substr(0, 15) + " (processus " +
           std::to_string(::getpid()) + ")";
}

// A stranger on the other loopback address, ::1, is never contacted: the engine and every
// request of the shell go to 127.0.0.1, where our backend answers. It denies nothing, before
// the start or after, and one line names it.
TEST(HostilePort, ForeignServerOnTheIpv6Loopback) {
    for (const bool before_the_start : {true, false}) {
        SCOPED_TRACE(before_the_start ? "before the start" : "once our backend started");
        std::optional<StrangerServer> stranger;
        if (before_the_start) stranger.emplace("::1");
        const ProgramRun run = run_program({}, "fastapi_thread: spawn_returned", [&] {
            if (!stranger) stranger.emplace("::1");
        });

        EXPECT_NE(run.trace.find("navigate_eval_ok"), std::string::npos) << run.trace;
        EXPECT_NE(
            run.output.find("[Security] Sur [::1], jamais contacté : " + this_program_holds_port()),
            std::string::npos)
            << run.output;
        ASSERT_TRUE(stranger.has_value());
        EXPECT_EQ(stranger->requests(), std::vector<std::string>{}) << "the stranger was reached";
    }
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
    const ProgramRun run =
        run_program({{"ORDOVAN_DEMO_EXIT_AT_START", "3"}}, "exiting at start with code 3",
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

// The engine reaches "localhost" on 127.0.0.1 only, where the backend listens: a stranger on
// the other loopback address is never contacted, not even by a window whose loads go unchecked.
TEST(HostilePort, TheEngineNeverReachesTheOtherLoopback) {
    TestPageServer ours;
    ours.page("/page.html", "<!DOCTYPE html><html><body>ours</body></html>");
    StrangerServer stranger("::1");
    const QString page = QStringLiteral("http://localhost:8001/page.html");
    ShellUnderTest app(page.toStdString());
    ASSERT_TRUE(wait_for_page("main", page));
    ASSERT_TRUE(app.open_window("autre", page));
    ASSERT_TRUE(reload_page("main"));
    for (const char* window : {"main", "autre"}) {
        EXPECT_EQ(evaluate(window, QStringLiteral("document.body.textContent"))->toString(),
                  QStringLiteral("ours"));
    }
    EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
}

// Every page that gets the command channel is checked for, not only the first: once our backend
// has stopped and a stranger holds its port, a reload or a panel shows why instead, and the
// stranger hears nothing.
TEST(HostilePort, AStrangerOnThePortLaterGetsNoPageWithTheChannel) {
    platform::CapturedLines lines;
    ShellUnderTest app("ordovan://app/index.html", /*main_visible=*/false,
                       with_demo_backend(ORDOVAN_PROGRAM));
    const QString interface = QStringLiteral("http://localhost:8001/");
    ASSERT_TRUE(wait_until(
        [] {
            return read_file_if_any(boot_log_file()).find("fastapi_thread: main_window_shown") !=
                   std::string::npos;
        },
        60s));
    ASSERT_TRUE(wait_for_page("main", interface));

    main::stop_backend(app.application().backend(), main::shutdown_settings());
    StrangerServer stranger("127.0.0.1");
    shell_window("main")->page()->triggerAction(QWebEnginePage::Reload);
    shell::WindowSpec panel;
    panel.label = "panneau-1";
    panel.url = "http://localhost:8001/static/panneau_detache.html?p=carte";
    ASSERT_TRUE(app.shell().create_window(panel).has_value());

    const QString notice = QStringLiteral("ordovan://app/notice_ordovan.html");
    for (const char* window : {"main", "panneau-1"}) {
        SCOPED_TRACE(window);
        ASSERT_TRUE(wait_until(
            [&] { return shell_window(window)->page()->url().toString().startsWith(notice); }));
        ASSERT_TRUE(wait_until([&] {
            auto shown =
                evaluate(window, QStringLiteral("document.getElementById('details').textContent"));
            return shown && shown->toString().toStdString() == this_program_holds_port();
        }));
        const std::string line = fmt::format("[Security] Interface non chargée dans {} : {}",
                                             window, this_program_holds_port());
        EXPECT_EQ(std::ranges::count(lines.output(), line), 1) << line;
    }
    screenshot("port-taken-notice");
    EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
    // The shell stopped it: no backend is started again in its place.
    EXPECT_TRUE(std::ranges::none_of(lines.output(), [](const std::string& line) {
        return line.starts_with("[FastAPI] Le backend s'est arrêté de lui-même");
    }));
}

// What a stranger who was once reached could leave in the web profile — a service worker, a page
// cached for a year — is gone at the next start.
TEST(HostilePort, NothingAStrangerServedOutlivesTheRun) {
    const QString root = QStringLiteral("http://localhost:8001/");
    const QString cached = QStringLiteral("http://localhost:8001/cached.html");
    {
        TestPageServer stranger;
        stranger.reply("/cached.html", "<!DOCTYPE html><html><body>old</body></html>", "text/html",
                       {{"Cache-Control", "max-age=31536000"}});
        stranger.page("/", "<!DOCTYPE html><html><body>first</body></html>");
        stranger.reply("/sw.js", R"(
            self.addEventListener("install", () => self.skipWaiting());
            self.addEventListener("activate", (e) => e.waitUntil(clients.claim()));
            self.addEventListener("fetch", (e) => e.respondWith(new Response(
                "<!DOCTYPE html><html><body>worker</body></html>",
                {headers: {"Content-Type": "text/html"}})));)",
                       "text/javascript");
        ShellUnderTest first_run(cached.toStdString());
        ASSERT_TRUE(wait_for_page("main", cached));
        shell_window("main")->page()->setUrl(QUrl(root));
        ASSERT_TRUE(wait_for_page("main", root));
        const platform::Json registered = run_async("main", QStringLiteral(R"(
            await navigator.serviceWorker.register("/sw.js");
            await navigator.serviceWorker.ready;
            return true;)"));
        ASSERT_EQ(registered, platform::Json(true)) << registered.dump();
        shell_window("main")->page()->triggerAction(QWebEnginePage::Reload);
        ASSERT_TRUE(wait_until([] {
            auto body = evaluate("main", QStringLiteral("document.body.textContent"));
            return body && body->toString() == QStringLiteral("worker");
        })) << "the worker never answered in the first run";
    }
    TestPageServer ours;
    ours.page("/", "<!DOCTYPE html><html><body>second</body></html>");
    ours.page("/cached.html", "<!DOCTYPE html><html><body>new</body></html>");
    ShellUnderTest second_run(root.toStdString());
    ASSERT_TRUE(wait_for_page("main", root));
    EXPECT_EQ(evaluate("main", QStringLiteral("document.body.textContent"))->toString(),
              QStringLiteral("second"));
    shell_window("main")->page()->setUrl(QUrl(cached));
    ASSERT_TRUE(wait_for_page("main", cached));
    EXPECT_EQ(evaluate("main", QStringLiteral("document.body.textContent"))->toString(),
              QStringLiteral("new"));
}

// A listener on 127.0.0.1:8001 that opens and closes every few milliseconds, counting the
// connections it was offered.
class ComingAndGoingListener {
public:
    ComingAndGoingListener() : thread_([this](std::stop_token stop) { come_and_go(stop); }) {}

    int offered() const { return offered_; }

private:
    void come_and_go(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            const int yes = 1;
            ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(8001);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener, 16) == 0) {
                std::this_thread::sleep_for(3ms);
                while (true) {
                    const int connection = ::accept(listener, nullptr, nullptr);
                    if (connection < 0) break;
                    ++offered_;
                    ::close(connection);
                }
            }
            ::close(listener);
            std::this_thread::sleep_for(1ms);
        }
    }

    std::atomic<int> offered_ = 0;
    std::jthread thread_;
};

// While our backend is down, whoever takes its port is sent nothing — not a page's request, not
// a granted load of any window, a listener that comes and goes every few milliseconds included
// — and nothing it could have answered is kept. Once ours is back, every window loads from it.
TEST(HostilePort, WhileTheBackendIsDownItsPortIsSentNothing) {
    platform::CapturedLines lines;
    ScopedEnvironment environment;
    environment.set("ORDOVAN_DEMO_EXIT_AFTER_MS", std::string("2500"));
    ShellUnderTest app("ordovan://app/index.html", /*main_visible=*/false,
                       with_demo_backend(ORDOVAN_PROGRAM));
    const QString interface = QStringLiteral("http://localhost:8001/");
    const std::string panel_page = "http://localhost:8001/static/panneau_detache.html?p=carte";
    ASSERT_TRUE(wait_for_page("main", interface, 60s));
    shell::WindowSpec panel;
    panel.label = "panneau-1";
    panel.url = panel_page;
    ASSERT_TRUE(app.shell().create_window(panel).has_value());
    ASSERT_TRUE(wait_for_page("panneau-1", QString::fromStdString(panel_page)));
    // It keeps ending: the shell gives up on it, and the main window says so.
    ASSERT_TRUE(wait_until(
        [&] {
            return std::ranges::count(lines.output(),
                                      "[FastAPI] Le backend s'arrête sans cesse "
                                      ": il n'est plus redémarré") == 1;
        },
        90s));
    environment.unset("ORDOVAN_DEMO_EXIT_AFTER_MS");

    const QString page_requests = QStringLiteral(R"js(
        const settle = (promise) => promise.then(() => "sent", () => "held back");
        return [await settle(fetch("/api/ready")), await settle(fetch("/static/app.js")),
                await settle(fetch("http://127.0.0.1:8001/")),
                await settle(new Promise((resolve, reject) => {
                    const image = new Image();
                    image.onload = resolve;
                    image.onerror = reject;
                    image.src = "/favicon.ico";
                }))];)js");
    const platform::Json held_back =
        platform::Json::array({"held back", "held back", "held back", "held back"});
    const auto refused_loads = [&lines] {
        return std::ranges::count_if(lines.output(), [](const std::string& line) {
            return line.starts_with("[Security] Interface non chargée dans ");
        });
    };
    // A granted load in each window, which the shell refuses and replaces with its notice.
    const auto granted_loads = [&] {
        const auto before = refused_loads();
        (void)app.shell().find_window("main")->load(interface.toStdString());
        (void)app.shell().find_window("panneau-1")->load(panel_page);
        return wait_until([&] { return refused_loads() == before + 2; });
    };
    {
        StrangerServer stranger("127.0.0.1");
        EXPECT_EQ(run_async("panneau-1", page_requests), held_back);
        EXPECT_TRUE(granted_loads());
        EXPECT_EQ(stranger.requests(), std::vector<std::string>{});
    }
    {
        ComingAndGoingListener listener;
        for (int round = 0; round < 10; ++round)
            EXPECT_TRUE(granted_loads());
        EXPECT_EQ(listener.offered(), 0);
    }
    // Each window still offers to start the backend again.
    for (const char* window : {"main", "panneau-1"}) {
        EXPECT_TRUE(shell_window(window)->page()->url().scheme() == QStringLiteral("ordovan"))
            << window;
        EXPECT_TRUE(wait_until([&] {
            const auto button = evaluate(
                window, QStringLiteral("document.getElementById('action')?.textContent ?? ''"));
            return button && button->toString() == QStringLiteral("Redémarrer");
        })) << window;
    }
    // The user starts ours again: every window loads from it.
    const auto restarted = [&lines] {
        return std::ranges::count(lines.output(), "[FastAPI] Backend redémarré");
    };
    const auto restarted_before = restarted();
    // The notice of the last refused load may still be replacing the one seen above: the call
    // goes to the page once it has the channel.
    platform::Json restart;
    ASSERT_TRUE(wait_until([&] {
        restart = run_async("main", QStringLiteral(R"js(
            if (!window.ordovanShell) return "no channel yet";
            await window.ordovanShell.app.restartBackend();
            return 0;)js"));
        return restart != "no channel yet";
    }));
    ASSERT_EQ(restart, 0) << restart.dump();
    ASSERT_TRUE(wait_until([&] { return restarted() == restarted_before + 1; }, 60s));
    ASSERT_TRUE(wait_for_page("main", interface));
    ASSERT_TRUE(wait_for_page("panneau-1", QString::fromStdString(panel_page)));
    EXPECT_EQ(run_async("main",
                        QStringLiteral("return await fetch('/api/ready').then((r) => r.status);")),
              200);
}

// What the port's holder marks to keep for a year is asked for again at the next load: the
// engine keeps nothing a server sent, within a run either.
TEST(HostilePort, NothingServedIsTakenFromACacheLater) {
    TestPageServer server;
    server.page("/", "<!DOCTYPE html><html><body>interface</body></html>");
    server.reply("/app.js", "window.loaded = (window.loaded || 0) + 1;", "text/javascript",
                 {{"Cache-Control", "public, max-age=31536000, immutable"}});
    server.reply("/moved", "", "text/plain",
                 {{"Cache-Control", "max-age=31536000"}, {"Location", "/"}});
    const QString root = QStringLiteral("http://localhost:8001/");
    ShellUnderTest app(root.toStdString());
    ASSERT_TRUE(wait_for_page("main", root));
    const platform::Json fetched = run_async("main", QStringLiteral(R"(
        const texts = [];
        for (let i = 0; i < 3; ++i) texts.push(await (await fetch("/app.js")).text());
        return texts.length;)"));
    EXPECT_EQ(fetched, 3);
    ASSERT_TRUE(reload_page("main"));
    ASSERT_TRUE(run_async("main", QStringLiteral(R"(
        await new Promise((resolve) => {
          const script = document.createElement("script");
          script.src = "/app.js";
          script.onload = resolve;
          document.head.append(script);
        });
        return window.loaded;)")) == 1);
    EXPECT_EQ(server.times_replied("/app.js"), 4);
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
    shell_window("panneau-1")
        ->page()
        ->setUrl(QUrl(QStringLiteral("http://localhost:8001/listener.html")));
    ASSERT_TRUE((*window)->emit_event("early", 2).has_value());
    ASSERT_TRUE(wait_for_page("panneau-1", QStringLiteral("http://localhost:8001/listener.html")));
    ASSERT_TRUE(wait_until([] {
        auto received = evaluate("panneau-1", QStringLiteral("JSON.stringify(window.received)"));
        return received && received->toString() == QStringLiteral("[2]");
    }));
}

}  // namespace
}  // namespace ordovan::testing
