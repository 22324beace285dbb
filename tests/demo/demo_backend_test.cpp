// The demo backend as the shell meets it: the real program on a port of its own, over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "platform/process.h"

namespace ordovan::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Environment = std::vector<std::pair<std::string, std::string>>;

// A bound on waits that end at once when the program is right; it only keeps a broken build
// from hanging the test run.
constexpr auto patience = 10s;
constexpr const char* token = "demo-token-5f1c9a";
const httplib::Headers with_token{{"X-Ordovan-Token", token}};

// Every variable the backend reads: a test sets the ones it needs, the others are removed so
// that the environment of the test run cannot change the answers.
const std::vector<std::string> backend_variables{
    "ORDOVAN_SECURITY_TOKEN",       "ORDOVAN_EDITION",
    "ORDOVAN_NETWORK_MODE",         "ORDOVAN_DEMO_READY_DELAY_MS",
    "ORDOVAN_DEMO_NEVER_READY",     "ORDOVAN_DEMO_READY_AS_STRING",
    "ORDOVAN_DEMO_READY_STATUS",    "ORDOVAN_DEMO_EXIT_AT_START",
    "ORDOVAN_DEMO_IGNORE_SHUTDOWN", "ORDOVAN_DEMO_DAVAZ_STATUS",
    "ORDOVAN_DEMO_PENDING_CLIENTS", "ORDOVAN_DEMO_PRINT_TOKEN",
};

// A port nobody listens on right now: the system's pick for a socket bound to port 0.
int free_port() {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    using Length = int;
    const auto close_socket = closesocket;
#else
    using Length = socklen_t;
    const auto close_socket = ::close;
#endif
    const auto socket_id = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    Length length = sizeof(address);
    int port = 0;
    if (::bind(socket_id, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(socket_id, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close_socket(socket_id);
    return port;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

platform::ProcessOptions backend_options(Environment environment,
                                         std::vector<std::string> arguments) {
    platform::ProcessOptions options{.program = ORDOVAN_DEMO_BACKEND,
                                     .arguments = std::move(arguments),
                                     .set_environment = std::move(environment),
                                     .output = platform::OutputMode::capture};
    for (const std::string& name : backend_variables) {
        const bool set = std::ranges::any_of(options.set_environment,
                                             [&](const auto& pair) { return pair.first == name; });
        if (!set) options.remove_environment.push_back(name);
    }
    return options;
}

// Runs the program to its end, for the cases that should never serve; one still running after
// the patience is killed and reported.
platform::ProcessOutput run_to_end(Environment environment, std::vector<std::string> arguments) {
    auto process = platform::Process::start(backend_options(std::move(environment), arguments));
    if (!process) {
        ADD_FAILURE() << process.error();
        return {.exit_code = -1};
    }
    const bool ended = wait_until(
        [&] {
            const auto code = process->try_wait();
            return !code || code->has_value();
        },
        patience);
    if (!ended) {
        ADD_FAILURE() << "the backend did not end by itself";
        (void)process->kill();
    }
    auto output = process->wait_with_output();
    if (!output) {
        ADD_FAILURE() << output.error();
        return {.exit_code = -1};
    }
    return *output;
}

// The backend, started on a free port and answering HTTP. At the end of the test it is killed
// (by its own process id) if it still runs.
class Backend {
public:
    explicit Backend(Environment environment = {{"ORDOVAN_SECURITY_TOKEN", token}}) {
        // Another test may take the free port first: the backend then exits 1 and gets another.
        for (int attempt = 0; attempt < 5 && !process_; ++attempt)
            start(environment);
        if (!process_) ADD_FAILURE() << "the backend did not start";
    }

    ~Backend() {
        if (!process_ || !running()) return;
        EXPECT_TRUE(process_->kill().has_value());
        (void)process_->wait_with_output();
    }

    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    bool started() const { return process_.has_value(); }
    int port() const { return port_; }

    httplib::Client client() const {
        httplib::Client client("127.0.0.1", port_);
        client.set_connection_timeout(2s);
        client.set_read_timeout(5s);
        return client;
    }

    bool running() {
        const auto code = process_->try_wait();
        return code && !code->has_value();
    }

    // Waits for the end of the program, which should come by itself.
    platform::ProcessOutput finish() {
        const bool ended = wait_until([&] { return !running(); }, patience);
        EXPECT_TRUE(ended) << "the backend is still running";
        if (!ended) (void)process_->kill();
        return collect();
    }

    // Ends the program, which should still run, and answers what it wrote.
    platform::ProcessOutput kill() {
        EXPECT_TRUE(running()) << "the backend has ended by itself";
        (void)process_->kill();
        return collect();
    }

private:
    platform::ProcessOutput collect() {
        auto output = process_->wait_with_output();
        EXPECT_TRUE(output.has_value());
        process_.reset();
        return output ? *output : platform::ProcessOutput{.exit_code = -1};
    }

    void start(const Environment& environment) {
        port_ = free_port();
        auto process = platform::Process::start(
            backend_options(environment, {"--port", std::to_string(port_)}));
        if (!process) {
            ADD_FAILURE() << process.error();
            return;
        }
        auto http = client();
        const bool answers = wait_until(
            [&] {
                if (http.Get("/api/ready")) return true;
                const auto code = process->try_wait();
                return !code || code->has_value();
            },
            patience);
        const auto ended = process->try_wait();
        if (answers && ended && !ended->has_value()) {
            process_ = std::move(*process);
        } else {
            (void)process->kill();
            const auto output = process->wait_with_output();
            if (output && output->exit_code != 1) ADD_FAILURE() << output->standard_error;
        }
    }

    std::optional<platform::Process> process_;
    int port_ = 0;
};

json body_of(const httplib::Result& result) {
    if (!result) return json::object({{"no answer", httplib::to_string(result.error())}});
    return json::parse(result->body, nullptr, false);
}

int status_of(const httplib::Result& result) {
    return result ? result->status : -1;
}

httplib::Result post_json(httplib::Client& client, const std::string& path, const json& body) {
    return client.Post(path, with_token, body.dump(), "application/json");
}

json pending_ids(httplib::Client& client) {
    json ids = json::array();
    for (const json& entry : body_of(client.Get("/api/local/pending-authorizations", with_token))
                                 .value("pending", json::array())) {
        ids.push_back(entry.at("client_id"));
    }
    return ids;
}

json access_config(httplib::Client& client) {
    return body_of(client.Get("/api/local/api-access-config", with_token));
}

// ---- readiness ----

TEST(DemoBackendReady, AnswersAsEachSwitchSays) {
    struct Case {
        const char* name;
        Environment environment;
        int status;
        json body;
    };
    const std::vector<Case> cases{
        {"no switch", {}, 200, {{"ready", true}}},
        {"as string", {{"ORDOVAN_DEMO_READY_AS_STRING", "1"}}, 200, {{"ready", "true"}}},
        {"status", {{"ORDOVAN_DEMO_READY_STATUS", "500"}}, 500, {{"ready", true}}},
        {"never", {{"ORDOVAN_DEMO_NEVER_READY", "1"}}, 503, {{"ready", false}}},
        {"flag not 1", {{"ORDOVAN_DEMO_NEVER_READY", "0"}}, 200, {{"ready", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend backend(c.environment);
        ASSERT_TRUE(backend.started());
        auto client = backend.client();
        const auto result = client.Get("/api/ready");
        EXPECT_EQ(status_of(result), c.status);
        EXPECT_EQ(body_of(result), c.body);
    }
}

TEST(DemoBackendReady, NeverReadyStaysSo) {
    Backend backend(Environment{{"ORDOVAN_DEMO_NEVER_READY", "1"}});
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(status_of(client.Get("/api/ready")), 503);
}

TEST(DemoBackendReady, ReadyOnlyAfterTheDelay) {
    constexpr auto delay = 700ms;
    const auto start = std::chrono::steady_clock::now();
    Backend backend(Environment{{"ORDOVAN_DEMO_READY_DELAY_MS", std::to_string(delay.count())}});
    ASSERT_TRUE(backend.started());
    auto client = backend.client();

    const auto early = client.Get("/api/ready");
    EXPECT_EQ(status_of(early), 503);
    EXPECT_EQ(body_of(early), json({{"ready", false}}));
    ASSERT_TRUE(wait_until([&] { return status_of(client.Get("/api/ready")) == 200; }, patience));
    EXPECT_GE(std::chrono::steady_clock::now() - start, delay);
    EXPECT_EQ(body_of(client.Get("/api/ready")), json({{"ready", true}}));
}

// ---- start-up and the command line ----

TEST(DemoBackendStart, PrintsWhereItListensButNeverTheToken) {
    Backend backend(Environment{{"ORDOVAN_SECURITY_TOKEN", token},
                                {"ORDOVAN_EDITION", "amberlith"},
                                {"ORDOVAN_NETWORK_MODE", "offline"}});
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    ASSERT_EQ(status_of(client.Get("/api/local/pending-authorizations", with_token)), 200);
    ASSERT_EQ(status_of(client.Post("/api/shutdown", with_token, "", "application/json")), 200);

    const auto output = backend.finish();
    EXPECT_NE(output.standard_output.find(
                  "[demo] listening on 127.0.0.1:" + std::to_string(backend.port()) +
                  " (edition amberlith, network offline)\n"),
              std::string::npos)
        << output.standard_output;
    EXPECT_EQ((output.standard_output + output.standard_error).find(token), std::string::npos);
}

TEST(DemoBackendStart, ExitAtStartNeverListens) {
    const int port = free_port();
    const auto output =
        run_to_end({{"ORDOVAN_DEMO_EXIT_AT_START", "7"}}, {"--port", std::to_string(port)});
    EXPECT_EQ(output.exit_code, 7);
    EXPECT_EQ(output.standard_output.find("listening"), std::string::npos);
}

TEST(DemoBackendStart, ATakenPortIsAClearError) {
    Backend first;
    ASSERT_TRUE(first.started());
    const std::string port = std::to_string(first.port());

    const auto second = run_to_end({}, {"--port", port});

    EXPECT_EQ(second.exit_code, 1);
    EXPECT_NE(second.standard_error.find("127.0.0.1:" + port), std::string::npos)
        << second.standard_error;
    auto client = first.client();
    EXPECT_EQ(status_of(client.Get("/api/ready")), 200);
}

TEST(DemoBackendStart, RefusesWrongArgumentsAndSwitchValues) {
    struct Case {
        Environment environment;
        std::vector<std::string> arguments;
        std::string named;  // what the error text must name
    };
    const std::vector<Case> cases{
        {{}, {"--port"}, "--port"},
        {{}, {"--port", "http"}, "--port"},
        {{}, {"--port", "70000"}, "--port"},
        {{}, {"--verbose"}, "--verbose"},
        {{{"ORDOVAN_DEMO_READY_STATUS", "ok"}}, {}, "ORDOVAN_DEMO_READY_STATUS"},
        {{{"ORDOVAN_DEMO_READY_DELAY_MS", "-5"}}, {}, "ORDOVAN_DEMO_READY_DELAY_MS"},
        {{{"ORDOVAN_DEMO_EXIT_AT_START", "256"}}, {}, "ORDOVAN_DEMO_EXIT_AT_START"},
        {{{"ORDOVAN_DEMO_DAVAZ_STATUS", "99"}}, {}, "ORDOVAN_DEMO_DAVAZ_STATUS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const auto output = run_to_end(c.environment, c.arguments);
        EXPECT_EQ(output.exit_code, 2);
        EXPECT_NE(output.standard_error.find(c.named), std::string::npos) << output.standard_error;
    }
}

TEST(DemoBackendStart, HelpNamesEverySwitch) {
    const auto output = run_to_end({}, {"--help"});
    EXPECT_EQ(output.exit_code, 0);
    for (const std::string& name : backend_variables) {
        EXPECT_NE(output.standard_output.find(name), std::string::npos) << name;
    }
    EXPECT_NE(output.standard_output.find("--port"), std::string::npos);
}

// A page opens several connections at once; none of them may wait for a dropped connection
// attempt to be retried (a second on Linux).
TEST(DemoBackendStart, ABurstOfConnectionsIsServedAtOnce) {
    constexpr int connections = 24;
    Backend backend;
    ASSERT_TRUE(backend.started());
    std::latch all_set(connections);
    std::vector<std::future<std::chrono::steady_clock::duration>> waits;
    for (int i = 0; i < connections; ++i) {
        waits.push_back(std::async(std::launch::async, [&] {
            auto client = backend.client();
            all_set.arrive_and_wait();
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(status_of(client.Get("/api/ready")), 200);
            return std::chrono::steady_clock::now() - start;
        }));
    }
    for (auto& wait : waits)
        EXPECT_LT(wait.get(), 900ms);
}

#ifdef __linux__
// Every 127.x.y.z address reaches the loopback device on Linux, but only a server bound to
// 0.0.0.0 (or to that address) accepts there.
TEST(DemoBackendStart, ListensOnLoopbackOnly) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    httplib::Client other("127.0.0.2", backend.port());
    other.set_connection_timeout(2s);
    EXPECT_FALSE(other.Get("/api/ready"));
}
#endif

// ---- shutdown ----

TEST(DemoBackendShutdown, AnswersThenExitsZeroNamingTheSource) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();

    const auto result = client.Post(
        "/api/shutdown", {{"X-Ordovan-Source", "desktop-close"}, {"X-Ordovan-Token", token}}, "",
        "application/json");

    EXPECT_EQ(status_of(result), 200);
    EXPECT_EQ(body_of(result), json({{"stopping", true}}));
    const auto output = backend.finish();
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_NE(output.standard_output.find("[demo] shutdown requested by desktop-close\n"),
              std::string::npos)
        << output.standard_output;
}

// The shell's own connection may stay open while it asks for the end: that must not hold the
// backend up for the whole keep-alive time.
TEST(DemoBackendShutdown, AnIdleConnectionDoesNotDelayTheExit) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto idle = backend.client();
    idle.set_keep_alive(true);
    ASSERT_EQ(status_of(idle.Get("/api/ready")), 200);

    auto client = backend.client();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(status_of(client.Post("/api/shutdown", with_token, "", "application/json")), 200);
    EXPECT_EQ(backend.finish().exit_code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 4s);
}

TEST(DemoBackendShutdown, IgnoredShutdownKeepsServing) {
    Backend backend(
        Environment{{"ORDOVAN_SECURITY_TOKEN", token}, {"ORDOVAN_DEMO_IGNORE_SHUTDOWN", "1"}});
    ASSERT_TRUE(backend.started());
    auto client = backend.client();

    const auto result =
        client.Post("/api/shutdown", {{"X-Ordovan-Source", "test"}, {"X-Ordovan-Token", token}}, "",
                    "application/json");

    EXPECT_EQ(status_of(result), 200);
    EXPECT_EQ(body_of(result), json({{"stopping", true}}));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(backend.running());
    EXPECT_EQ(status_of(client.Get("/api/ready")), 200);
    // The fixture ends it by its process id.
}

// Any local process can reach the port: only the shell that holds the run's token may stop the
// backend (and so free the port for itself).
TEST(DemoBackendShutdown, RefusedWithoutTheRunsToken) {
    struct Case {
        const char* name;
        Environment environment;
        httplib::Headers headers;
    };
    const Environment with_run_token{{"ORDOVAN_SECURITY_TOKEN", token}};
    const std::vector<Case> cases{
        {"no token", with_run_token, {{"X-Ordovan-Source", "desktop-close"}}},
        {"wrong token",
         with_run_token,
         {{"X-Ordovan-Source", "desktop-close"}, {"X-Ordovan-Token", "not-the-token"}}},
        {"backend started without a token",
         {},
         {{"X-Ordovan-Source", "desktop-close"}, {"X-Ordovan-Token", token}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Backend backend(c.environment);
        ASSERT_TRUE(backend.started());
        auto client = backend.client();

        const auto result = client.Post("/api/shutdown", c.headers, "", "application/json");

        EXPECT_EQ(status_of(result), 403);
        EXPECT_EQ(body_of(result), json({{"error", "forbidden"}}));
        std::this_thread::sleep_for(300ms);
        EXPECT_EQ(status_of(client.Get("/api/ready")), 200);
        const auto output = backend.kill();
        EXPECT_NE(output.standard_output.find("[demo] shutdown requested by desktop-close refused: "
                                              "missing or wrong token\n"),
                  std::string::npos)
            << output.standard_output;
    }
}

// ---- the token check ----

TEST(DemoBackendToken, OnlyTheExactTokenIsAccepted) {
    struct Case {
        const char* name;
        std::optional<std::string> header;
        int status;
    };
    const std::string right = token;
    const std::vector<Case> cases{
        {"no header", std::nullopt, 401},
        {"empty", "", 401},
        {"wrong", "not-the-token", 401},
        {"prefix", right.substr(0, right.size() - 1), 401},
        {"longer", right + "x", 401},
        {"other case", "DEMO-TOKEN-5F1C9A", 401},
        {"right", right, 200},
    };
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        httplib::Headers headers;
        if (c.header) headers.emplace("X-Ordovan-Token", *c.header);
        const auto result = client.Get("/api/local/pending-authorizations", headers);
        EXPECT_EQ(status_of(result), c.status);
        if (c.status == 401) {
            EXPECT_EQ(body_of(result), json({{"error", "unauthorized"}}));
        } else {
            EXPECT_EQ(body_of(result).at("pending").size(), 2u);
        }
    }
}

TEST(DemoBackendToken, EveryLocalRequestIsCheckedAndChangesNothingWhenRefused) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    const std::string authorize = R"({"client_id": "lims-bridge", "authorized": true})";
    const std::vector<std::pair<const char*, std::function<httplib::Result()>>> requests{
        {"pending", [&] { return client.Get("/api/local/pending-authorizations"); }},
        {"authorize",
         [&] { return client.Post("/api/local/authorize-client", authorize, "application/json"); }},
        {"config", [&] { return client.Get("/api/local/api-access-config"); }},
        {"set mode",
         [&] {
             return client.Post("/api/local/api-access-config", R"({"mode": "deny_all"})",
                                "application/json");
         }},
        {"revoke", [&] { return client.Delete("/api/local/authorized-client/lims-bridge"); }},
        {"unknown", [&] { return client.Get("/api/local/no-such-request"); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        EXPECT_EQ(status_of(request()), 401);
    }
    EXPECT_EQ(pending_ids(client), json::array({"lims-bridge", "field-tablet-07"}));
    EXPECT_EQ(access_config(client),
              json({{"mode", "ask"}, {"authorized_clients", json::array()}}));
}

TEST(DemoBackendToken, WithoutATokenAtStartEveryRequestIsRefused) {
    for (const Environment& environment :
         {Environment{}, Environment{{"ORDOVAN_SECURITY_TOKEN", ""}}}) {
        Backend backend(environment);
        ASSERT_TRUE(backend.started());
        auto client = backend.client();
        for (const char* header : {"", token}) {
            SCOPED_TRACE(header);
            EXPECT_EQ(status_of(client.Get("/api/local/pending-authorizations",
                                           {{"X-Ordovan-Token", header}})),
                      401);
        }
    }
}

// ---- authorisations and access mode ----

TEST(DemoBackendLocalApi, StartsWithTwoDemoClientsPendingAndAskMode) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();

    const json pending = body_of(client.Get("/api/local/pending-authorizations", with_token));
    ASSERT_EQ(pending.at("pending").size(), 2u);
    for (const json& entry : pending.at("pending")) {
        EXPECT_FALSE(entry.at("name").get<std::string>().empty());
        // UTC, ISO 8601: 2024-05-01T12:00:00Z
        EXPECT_EQ(entry.at("requested_at").get<std::string>().size(), 20u) << entry;
    }
    EXPECT_EQ(pending_ids(client), json::array({"lims-bridge", "field-tablet-07"}));
    EXPECT_EQ(access_config(client),
              json({{"mode", "ask"}, {"authorized_clients", json::array()}}));
}

TEST(DemoBackendLocalApi, AuthorizeRefuseAndRevokeMoveClientsBetweenTheLists) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();

    auto result =
        post_json(client, "/api/local/authorize-client",
                  {{"client_id", "lims-bridge"}, {"authorized", true}, {"remember", true}});
    EXPECT_EQ(status_of(result), 200);
    EXPECT_EQ(body_of(result), json({{"authorized", true}}));
    EXPECT_EQ(pending_ids(client), json::array({"field-tablet-07"}));
    EXPECT_EQ(access_config(client).at("authorized_clients"),
              json::parse(R"([{"client_id": "lims-bridge", "remember": true}])"));

    result =
        post_json(client, "/api/local/authorize-client",
                  {{"client_id", "field-tablet-07"}, {"authorized", false}, {"remember", true}});
    EXPECT_EQ(body_of(result), json({{"authorized", false}}));
    EXPECT_EQ(pending_ids(client), json::array());
    EXPECT_EQ(access_config(client).at("authorized_clients").size(), 1u);

    // Once answered, a client is no longer pending.
    result = post_json(client, "/api/local/authorize-client",
                       {{"client_id", "lims-bridge"}, {"authorized", true}, {"remember", false}});
    EXPECT_EQ(status_of(result), 404);
    EXPECT_TRUE(body_of(result).at("error").is_string());

    result = client.Delete("/api/local/authorized-client/lims-bridge", with_token);
    EXPECT_EQ(status_of(result), 200);
    EXPECT_EQ(body_of(result), json({{"success", true}}));
    EXPECT_EQ(access_config(client).at("authorized_clients"), json::array());

    result = client.Delete("/api/local/authorized-client/lims-bridge", with_token);
    EXPECT_EQ(status_of(result), 404);
    EXPECT_EQ(body_of(result), json({{"success", false}}));
}

TEST(DemoBackendLocalApi, RememberIsKeptPerClient) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    post_json(client, "/api/local/authorize-client",
              {{"client_id", "lims-bridge"}, {"authorized", true}, {"remember", false}});
    post_json(client, "/api/local/authorize-client",
              {{"client_id", "field-tablet-07"}, {"authorized", true}});

    EXPECT_EQ(access_config(client).at("authorized_clients"), json::parse(R"([
        {"client_id": "lims-bridge", "remember": false},
        {"client_id": "field-tablet-07", "remember": false}])"));
}

TEST(DemoBackendLocalApi, ABadAuthorizeBodyIs400AndChangesNothing) {
    const std::vector<std::pair<const char*, std::string>> bodies{
        {"not JSON", "client_id=lims-bridge"},
        {"array", R"(["lims-bridge", true])"},
        {"no client", R"({"authorized": true})"},
        {"empty client", R"({"client_id": "", "authorized": true})"},
        {"client not text", R"({"client_id": 7, "authorized": true})"},
        {"no decision", R"({"client_id": "lims-bridge"})"},
        {"decision not boolean", R"({"client_id": "lims-bridge", "authorized": "yes"})"},
        {"remember not boolean",
         R"({"client_id": "lims-bridge", "authorized": true, "remember": "no"})"},
    };
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        const auto result =
            client.Post("/api/local/authorize-client", with_token, body, "application/json");
        EXPECT_EQ(status_of(result), 400);
        EXPECT_TRUE(body_of(result).at("error").is_string());
    }
    EXPECT_EQ(pending_ids(client), json::array({"lims-bridge", "field-tablet-07"}));
    EXPECT_EQ(access_config(client).at("authorized_clients"), json::array());
}

TEST(DemoBackendLocalApi, OnlyTheThreeKnownModesAreTaken) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    for (const char* mode : {"allow_all", "deny_all", "ask", "deny_all"}) {
        SCOPED_TRACE(mode);
        const auto result = post_json(client, "/api/local/api-access-config", {{"mode", mode}});
        EXPECT_EQ(status_of(result), 200);
        EXPECT_EQ(body_of(result), json({{"success", true}}));
        EXPECT_EQ(access_config(client).at("mode"), mode);
    }
    for (const std::string body :
         {R"({"mode": "sometimes"})", R"({"mode": "ASK"})", R"({"mode": 1})", R"({})", "ask"}) {
        SCOPED_TRACE(body);
        const auto result =
            client.Post("/api/local/api-access-config", with_token, body, "application/json");
        EXPECT_EQ(status_of(result), 400);
        const json reply = body_of(result);
        EXPECT_EQ(reply.value("success", true), false);
        EXPECT_TRUE(reply.at("error").is_string());
    }
    EXPECT_EQ(access_config(client).at("mode"), "deny_all");
}

// The id is one path segment: decoded once, "+" kept, and a raw "/" makes it another path.
TEST(DemoBackendLocalApi, RevokeDecodesTheIdSegment) {
    struct Case {
        std::string id;
        std::string segment;
    };
    const std::vector<Case> cases{
        {"a/b", "a%2Fb"}, {"a/b", "a%2fb"},   {"x+y", "x+y"},
        {"x y", "x%20y"}, {"100%", "100%25"}, {"été", "%C3%A9t%C3%A9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        Backend backend(Environment{{"ORDOVAN_SECURITY_TOKEN", token},
                                    {"ORDOVAN_DEMO_PENDING_CLIENTS", c.id + ",other"}});
        ASSERT_TRUE(backend.started());
        auto client = backend.client();
        ASSERT_EQ(status_of(post_json(client, "/api/local/authorize-client",
                                      {{"client_id", c.id}, {"authorized", true}})),
                  200);

        const auto result = client.Delete("/api/local/authorized-client/" + c.segment, with_token);

        EXPECT_EQ(status_of(result), 200);
        EXPECT_EQ(body_of(result), json({{"success", true}}));
        EXPECT_EQ(access_config(client).at("authorized_clients"), json::array());
    }
}

TEST(DemoBackendLocalApi, ARawSlashIsNotOneId) {
    Backend backend(
        Environment{{"ORDOVAN_SECURITY_TOKEN", token}, {"ORDOVAN_DEMO_PENDING_CLIENTS", "a/b"}});
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    post_json(client, "/api/local/authorize-client", {{"client_id", "a/b"}, {"authorized", true}});

    for (const char* path : {"/api/local/authorized-client/a/b", "/api/local/authorized-client/a%2",
                             "/api/local/authorized-client/"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(status_of(client.Delete(path, with_token)), 404);
    }
    EXPECT_EQ(access_config(client).at("authorized_clients").size(), 1u);
}

TEST(DemoBackendLocalApi, AnEmptyPendingListCanBeAskedFor) {
    Backend backend(
        Environment{{"ORDOVAN_SECURITY_TOKEN", token}, {"ORDOVAN_DEMO_PENDING_CLIENTS", ""}});
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    EXPECT_EQ(body_of(client.Get("/api/local/pending-authorizations", with_token)),
              json({{"pending", json::array()}}));
}

// Many threads serve at once: one client answered twice at the same moment is answered once.
TEST(DemoBackendLocalApi, ConcurrentAnswersForOneClientSucceedOnce) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    std::vector<std::future<int>> answers;
    for (int i = 0; i < 8; ++i) {
        answers.push_back(std::async(std::launch::async, [&] {
            auto client = backend.client();
            return status_of(post_json(client, "/api/local/authorize-client",
                                       {{"client_id", "lims-bridge"}, {"authorized", true}}));
        }));
    }
    int succeeded = 0;
    for (auto& answer : answers) {
        const int status = answer.get();
        EXPECT_TRUE(status == 200 || status == 404) << status;
        if (status == 200) ++succeeded;
    }
    EXPECT_EQ(succeeded, 1);
    auto client = backend.client();
    EXPECT_EQ(access_config(client).at("authorized_clients").size(), 1u);
}

// ---- pages ----

TEST(DemoBackendPages, ServesEachPageSelfContained) {
    struct Case {
        const char* path;
        std::vector<std::string> contains;
    };
    const std::vector<Case> cases{
        {"/",
         {"<title>Ordovan — Demo backend</title>", "window.menuHandlers = ", "new Proxy(",
          "window.Ordovan = ", "window.projectMenu = ", "ordovanShell.invoke",
          "not running inside the Ordovan shell", "\"get_security_token\""}},
        {"/advanced_analysis", {"<h1>Advanced analysis</h1>", "href=\"/\""}},
        {"/standardization", {"<h1>Standardization</h1>", "href=\"/\""}},
        {"/static/panneau_detache.html", {"<h1>Detached panels</h1>"}},
    };
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = client.Get(c.path);
        ASSERT_EQ(status_of(result), 200);
        EXPECT_EQ(result->get_header_value("Content-Type").rfind("text/html", 0), 0u);
        for (const std::string& text : c.contains) {
            EXPECT_NE(result->body.find(text), std::string::npos) << text;
        }
        for (const char* external : {"src=\"http", "href=\"http", "url(http", "@import", "//cdn"}) {
            EXPECT_EQ(result->body.find(external), std::string::npos) << external;
        }
    }
}

TEST(DemoBackendPages, ThePanelPageShowsTheGivenPanels) {
    struct Case {
        const char* query;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"?p=carte%2Cjournal", {"carte", "journal"}},
        {"?p=carte,journal", {"carte", "journal"}},
        {"?p=%20carte%20,,journal", {"carte", "journal"}},
        {"?p=vue%203D", {"vue 3D"}},
        {"?p=%3Cscript%3Ealert(1)%3C%2Fscript%3E", {"&lt;script&gt;alert(1)&lt;/script&gt;"}},
    };
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto result = client.Get(std::string("/static/panneau_detache.html") + c.query);
        ASSERT_EQ(status_of(result), 200);
        std::string expected;
        for (const std::string& panel : c.shown)
            expected +=
                "<li class=\"panel\" data-panel=\"" + panel + "\"><span>" + panel + "</span></li>";
        EXPECT_NE(result->body.find("<ul id=\"panels\">" + expected + "</ul>"), std::string::npos)
            << result->body;
        EXPECT_EQ(result->body.find("<script>"), std::string::npos);
    }
    const auto none = client.Get("/static/panneau_detache.html");
    EXPECT_NE(none->body.find("No panel was given"), std::string::npos);
}

TEST(DemoBackendPages, AnythingElseIs404) {
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    const std::vector<std::pair<const char*, std::function<httplib::Result()>>> requests{
        {"unknown page", [&] { return client.Get("/nope"); }},
        {"index file", [&] { return client.Get("/index.html"); }},
        {"below a page", [&] { return client.Get("/advanced_analysis/more"); }},
        {"other static", [&] { return client.Get("/static/other.html"); }},
        {"unknown api", [&] { return client.Get("/api/nope"); }},
        {"shutdown by GET", [&] { return client.Get("/api/shutdown"); }},
        {"ready by POST", [&] { return client.Post("/api/ready", "", "application/json"); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        EXPECT_EQ(status_of(request()), 404);
    }
    EXPECT_EQ(body_of(client.Get("/api/nope")), json({{"error", "not found"}}));
    EXPECT_TRUE(backend.running());
}

// ---- the ombrel run ----

TEST(DemoBackendOmbrel, RunsALoweredModel) {
    struct Case {
        const char* name;
        std::string body;
        const char* content_type;
        int status;
        std::optional<json> reply;  // nothing: an error text is enough
    };
    const std::string header = R"("format": "ombrel-ir", "version": 1)";
    auto model = [&](std::string_view statements) {
        return fmt::format(R"({{{}, "statements": [{}]}})", header, statements);
    };
    const std::vector<Case> cases{
        {"statements in order",
         model(R"({"name": "x", "line": 1, "code": [2]}, {"name": "y", "code": ["x", 4, "/"]},
                  {"name": "z", "code": [1000, "neg", "x", "^"]})"),
         "application/json", 200,
         json::parse(R"({"status": "ok", "results": {"x": 2, "y": 0.5, "z": 1e6}})")},
        {"no statements", model(""), "application/json; charset=utf-8", 200,
         json::parse(R"({"status": "ok", "results": {}})")},
        {"evaluation error keeps what came before",
         model(R"({"name": "x", "code": [2]}, {"name": "y", "line": 2, "code": ["x", 0, "/"]})"),
         "application/json", 422,
         json({{"status", "error"},
               {"error", "MR010 : division par zéro (« y », ligne 2)"},
               {"results", {{"x", 2}}}})},
        {"not JSON", "x = 2", "application/json", 422, std::nullopt},
        {"truncated", model(R"({"name": "x", "code": [2])"), "application/json", 422, std::nullopt},
        {"not an object", "[1, 2]", "application/json", 422, std::nullopt},
        {"another format", R"({"format": "other", "version": 1, "statements": []})",
         "application/json", 422, std::nullopt},
        {"name used before its statement", model(R"({"name": "y", "code": ["x"]})"),
         "application/json", 422, std::nullopt},
        {"code that leaves two values", model(R"({"name": "y", "code": [1, 2]})"),
         "application/json", 422, std::nullopt},
        {"not sent as JSON", model(""), "text/plain", 415, std::nullopt},
    };
    Backend backend;
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No token: this request is not part of the local API.
        const auto result = client.Post("/api/nexus/ombrel/run", c.body, c.content_type);
        EXPECT_EQ(status_of(result), c.status);
        const json reply = body_of(result);
        if (c.reply) {
            EXPECT_EQ(reply, *c.reply);
        } else {
            EXPECT_TRUE(reply.at("error").is_string()) << reply;
        }
    }
}

TEST(DemoBackendOmbrel, TheSwitchMakesTheServiceFail) {
    Backend backend(Environment{{"ORDOVAN_DEMO_DAVAZ_STATUS", "503"}});
    ASSERT_TRUE(backend.started());
    auto client = backend.client();
    const auto result = client.Post("/api/nexus/ombrel/run",
                                    R"({"format": "ombrel-ir", "version": 1, "statements": []})",
                                    "application/json");
    EXPECT_EQ(status_of(result), 503);
    EXPECT_TRUE(body_of(result).at("error").is_string());
}

}  // namespace
}  // namespace ordovan::testing
