// The HTTP client against a server whose every byte the test chooses.
#include "platform/http_client.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/scripted_server.h"
#include "support/unused_port.h"

namespace ordovan::platform {
namespace {

using namespace std::chrono_literals;
using ::ordovan::testing::http_reply;
using ::ordovan::testing::ScriptedReply;
using ::ordovan::testing::ScriptedServer;
using Kind = HttpFailure::Kind;

HttpRequest request_to(int port) {
    return {.host = "127.0.0.1",
            .port = port,
            .method = "GET",
            .path = "/api/ready",
            .limits = {2s, 2s, 2s, {}}};
}

TEST(HttpClient, SendsTheRequestAsGivenAndReadsTheWholeReply) {
    ScriptedServer server({{http_reply(200, R"({"ready":true})")}});
    HttpRequest request = request_to(server.port());
    request.method = "POST";
    request.path = "/api/local/authorize-client";
    request.headers = {{"X-Ordovan-Token", "jeton-123"}};
    request.body = R"({"client_id":"é"})";
    request.content_type = "application/json";

    const auto reply = send_http_request(request);
    ASSERT_TRUE(reply.has_value()) << static_cast<int>(reply.error().kind);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, R"({"ready":true})");

    const auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].head.starts_with("POST /api/local/authorize-client HTTP/1.1\r\n"))
        << received[0].head;
    EXPECT_NE(received[0].head.find("X-Ordovan-Token: jeton-123"), std::string::npos);
    EXPECT_NE(received[0].head.find("Content-Type: application/json"), std::string::npos);
    EXPECT_EQ(received[0].body, request.body);
}

// The check sees both ends of the connection before a byte goes out; a refusal sends nothing.
TEST(HttpClient, ThePeerCheckComesBetweenConnectingAndSending) {
    ScriptedServer server({{http_reply(200, "ok")}});
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "allowed" : "refused");
        HttpRequest request = request_to(server.port());
        std::optional<ConnectionEnds> seen;
        request.check_peer = [&](const ConnectionEnds& ends) -> std::expected<void, std::string> {
            seen = ends;
            if (!allowed) return std::unexpected("not the backend");
            return {};
        };
        const auto reply = send_http_request(request);
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(seen->remote_address, "127.0.0.1");
        EXPECT_EQ(seen->remote_port, server.port());
        EXPECT_EQ(seen->local_address, "127.0.0.1");
        EXPECT_NE(seen->local_port, 0);
        if (allowed) {
            EXPECT_TRUE(reply.has_value());
            EXPECT_EQ(server.requests().size(), 1u);
        } else {
            ASSERT_FALSE(reply.has_value());
            EXPECT_EQ(reply.error().kind, Kind::peer_refused);
            EXPECT_EQ(reply.error().refusal, "not the backend");
            EXPECT_TRUE(server.requests().empty());
        }
    }
}

TEST(HttpClient, AnErrorStatusIsAReplyWithItsBody) {
    ScriptedServer server({{http_reply(404, "introuvable")}});
    const auto reply = send_http_request(request_to(server.port()));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(reply->body, "introuvable");
}

// A redirect is the server's reply, never followed: the token the request carries would go
// wherever it points.
TEST(HttpClient, ARedirectIsTheReplyItself) {
    for (const int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        ScriptedServer elsewhere({{http_reply(200, "ailleurs")}});
        const std::string redirect = fmt::format(
            "HTTP/1.1 {} Redirect\r\nLocation: http://127.0.0.1:{}/api/ready\r\n"
            "Content-Length: 0\r\n\r\n",
            status, elsewhere.port());
        ScriptedServer server({{redirect}});
        HttpRequest request = request_to(server.port());
        request.headers = {{"X-Ordovan-Token", "jeton-123"}};
        const auto reply = send_http_request(request);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, status);
        EXPECT_TRUE(elsewhere.requests().empty());
    }
}

// Only the literal address is ever reached: a name could lead to another server first.
TEST(HttpClient, AHostNameIsNotResolved) {
    ScriptedServer server({{http_reply(200, "ok")}});
    HttpRequest request = request_to(server.port());
    request.host = "localhost";
    const auto reply = send_http_request(request);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().kind, Kind::no_connection);
    EXPECT_TRUE(server.requests().empty());
}

// At once, not at the end of the connect limit: Windows would try the loopback's SYN twice
// more, for about two seconds, unless told not to.
TEST(HttpClient, APortNobodyListensOnGivesNoConnection) {
    const ::ordovan::testing::RefusingPort refusing;
    HttpRequest request = request_to(refusing.port());
    request.limits.connect = 10s;
    const auto started = std::chrono::steady_clock::now();
    const auto reply = send_http_request(request);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error().kind, Kind::no_connection);
    EXPECT_EQ(reply.error().status, std::nullopt);
}

// How a reply that never becomes whole ends, and whether its status was seen first.
TEST(HttpClient, RepliesThatNeverBecomeWhole) {
    const std::string announced_ten = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
    struct Case {
        const char* name;
        ScriptedReply reply;
        HttpLimits limits;
        std::size_t max_body_size;
        Kind kind;
        std::optional<int> status;
    };
    const Case cases[] = {
        {"silent until the read limit",
         {{http_reply(200, "tard")}, 5s},
         {2s, 200ms, 2s, {}},
         SIZE_MAX,
         Kind::timed_out,
         std::nullopt},
        {"closed after part of the body",
         {{announced_ten + "abc"}},
         {2s, 2s, 2s, {}},
         SIZE_MAX,
         Kind::read_failed,
         200},
        {"longer than the caller takes",
         {{http_reply(200, std::string(64, 'x'))}},
         {2s, 2s, 2s, {}},
         16,
         Kind::too_large,
         200},
        // Each byte comes well within the read limit; only the total limit ends it.
        {"trickling past the total limit",
         {{announced_ten, "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 100ms},
         {2s, 2s, 2s, 450ms},
         SIZE_MAX,
         Kind::timed_out,
         200},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ScriptedServer server(test.reply);
        HttpRequest request = request_to(server.port());
        request.limits = test.limits;
        request.max_body_size = test.max_body_size;
        const auto started = std::chrono::steady_clock::now();
        const auto reply = send_http_request(request);
        ASSERT_FALSE(reply.has_value()) << reply->body;
        EXPECT_EQ(reply.error().kind, test.kind);
        EXPECT_EQ(reply.error().status, test.status);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    }
}

// What the error texts of the relays and of Davaz say about each failure; a time-out by the
// request's bounds.
TEST(HttpClient, FailureTexts) {
    HttpRequest per_read = request_to(8001);
    per_read.limits = {2s, 2s, 2s, 4s};
    per_read.max_body_size = 1024;
    HttpRequest one_deadline = request_to(8001);
    one_deadline.limits = {5s, 5s, 5s, 5s};
    struct Case {
        const HttpRequest& request;
        HttpFailure failure;
        std::string text;
    };
    const std::string url = "error sending request for url (http://127.0.0.1:8001/api/ready): ";
    const Case cases[] = {
        {per_read, {Kind::no_connection}, url + "connection refused or timed out"},
        {per_read, {Kind::send_failed}, url + "the request could not be sent"},
        {per_read, {Kind::timed_out}, url + "no complete reply before the read time-out"},
        {one_deadline, {Kind::timed_out, 200}, url + "no complete reply before the time limit"},
        {per_read, {Kind::read_failed, 200}, url + "the reply was cut short"},
        {per_read,
         {Kind::too_large, 200},
         url + "the reply is larger than the limit of 1024 bytes"},
        {per_read,
         {Kind::peer_refused, {}, "le port 8001 est tenu par un autre"},
         "le port 8001 est tenu par un autre"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(failure_text(test.request, test.failure), test.text);
}

}  // namespace
}  // namespace ordovan::platform
