#include "commands/local_api.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/diagnostics.h"
#include "support/scripted_server.h"
#include "support/unused_port.h"

namespace ordovan::commands {
namespace {

using namespace std::chrono_literals;
using testing::http_reply;
using testing::ScriptedReply;
using testing::ScriptedServer;

// The relays' view of a backend the test stands up.
LocalApi api_of(const ScriptedServer& backend) {
    return {"127.0.0.1", backend.port(), "the-token"};
}

ScriptedReply answering(int status, const std::string& body) {
    return {{http_reply(status, body)}};
}

std::string url_of(const ScriptedServer& backend, std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(backend.port()) + std::string(path);
}

TEST(LocalApi, RequestsCarryTheTokenAndBodiesInOrder) {
    const ScriptedServer backend(answering(200, R"({"authorized": true, "success": true})"));
    const LocalApi api = api_of(backend);
    EXPECT_EQ(resolve_authorization(api, "lims", true, false).value(), true);
    EXPECT_EQ(set_api_access_mode(api, "anything").value(), true);
    EXPECT_EQ(revoke_api_client(api, "a/b c").value(), true);
    EXPECT_TRUE(get_pending_authorizations(api).has_value());
    EXPECT_TRUE(get_api_access_config(api).has_value());

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("X-Ordovan-Token"), "the-token");
    }
    EXPECT_EQ(requests[0].method(), "POST");
    EXPECT_EQ(requests[0].target(), "/api/local/authorize-client");
    EXPECT_EQ(requests[0].body, R"({"client_id":"lims","authorized":true,"remember":false})");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].method(), "POST");
    EXPECT_EQ(requests[1].target(), "/api/local/api-access-config");
    EXPECT_EQ(requests[1].body, R"({"mode":"anything"})");
    EXPECT_EQ(requests[2].method(), "DELETE");
    EXPECT_EQ(requests[2].target(), "/api/local/authorized-client/a%2Fb%20c");
    EXPECT_EQ(requests[3].method(), "GET");
    EXPECT_EQ(requests[3].target(), "/api/local/pending-authorizations");
    EXPECT_EQ(requests[4].method(), "GET");
    EXPECT_EQ(requests[4].target(), "/api/local/api-access-config");
}

TEST(LocalApi, RepliesPassThroughOrGiveTheirBooleanOnly) {
    const std::string listing = R"({"pending":[{"client_id":"x","z":1,"a":2}]})";
    const ScriptedServer backend(answering(200, listing));
    EXPECT_EQ(get_pending_authorizations(api_of(backend))->dump(), listing);
    EXPECT_EQ(get_api_access_config(api_of(backend))->dump(), listing);
    // A reply without the member, or with a non-boolean one, reads as false.
    EXPECT_EQ(resolve_authorization(api_of(backend), "x", true, true).value(), false);
    const ScriptedServer stringly(answering(200, R"({"success": "true", "authorized": 1})"));
    EXPECT_EQ(set_api_access_mode(api_of(stringly), "ask").value(), false);
    EXPECT_EQ(revoke_api_client(api_of(stringly), "x").value(), false);
    EXPECT_EQ(resolve_authorization(api_of(stringly), "x", true, true).value(), false);
}

TEST(LocalApi, ErrorStatusesAndUnreadableReplies) {
    const ScriptedServer unauthorized(answering(401, R"({"error": "unauthorized"})"));
    EXPECT_EQ(get_pending_authorizations(api_of(unauthorized))->dump(), R"({"pending":[]})");
    EXPECT_EQ(resolve_authorization(api_of(unauthorized), "x", true, true).error(),
              "HTTP status client error (401 Unauthorized) for url (" +
                  url_of(unauthorized, "/api/local/authorize-client") + ")");
    const ScriptedServer failing(answering(500, "boom"));
    EXPECT_EQ(get_api_access_config(api_of(failing)).error(),
              "HTTP status server error (500 Internal Server Error) for url (" +
                  url_of(failing, "/api/local/api-access-config") + ")");
    const ScriptedServer not_json(answering(200, "<html>"));
    EXPECT_FALSE(get_pending_authorizations(api_of(not_json)).has_value());
    EXPECT_FALSE(get_api_access_config(api_of(not_json)).has_value());
    EXPECT_FALSE(set_api_access_mode(api_of(not_json), "ask").has_value());
}

TEST(LocalApi, NoBackendAtAll) {
    const testing::RefusingPort nothing;
    const LocalApi api{"127.0.0.1", nothing.port(), "the-token"};
    EXPECT_EQ(get_pending_authorizations(api)->dump(), R"({"pending":[]})");
    auto failed = get_api_access_config(api);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().starts_with("error sending request for url (http://127.0.0.1:"))
        << failed.error();
    EXPECT_EQ(failed.error().find("the-token"), std::string::npos);
}

// The backend takes the requests and never answers, for as long as the test lasts.
const ScriptedReply never_answering{.hold_open = true};

TEST(LocalApi, PendingListIsBoundedWhenTheBackendNeverAnswers) {
    // Getting the empty list means the request gave up by itself.
    const ScriptedServer silent(never_answering);
    EXPECT_EQ(get_pending_authorizations(api_of(silent))->dump(), R"({"pending":[]})");
}

TEST(LocalApi, RelaysGiveUpOnASilentBackendAfterTheirLimit) {
    const ScriptedServer silent(never_answering);
    LocalApi api = api_of(silent);
    api.reply_time_limit = 300ms;
    EXPECT_EQ(get_api_access_config(api).error(),
              "error sending request for url (" + url_of(silent, "/api/local/api-access-config") +
                  "): no complete reply before the read time-out");
    EXPECT_FALSE(revoke_api_client(api, "x").has_value());
}

TEST(LocalApi, RepliesThatCannotBeReadWholeFail) {
    // Headers announce more than is sent, then the connection closes.
    const ScriptedServer cut_short(
        {{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n"
          "{\"pending\""}});
    EXPECT_EQ(get_pending_authorizations(api_of(cut_short)).error(),
              "error sending request for url (" +
                  url_of(cut_short, "/api/local/pending-authorizations") +
                  "): the reply was cut short");

    const ScriptedServer huge(answering(200, "[" + std::string(max_relay_reply_size, ' ') + "]"));
    EXPECT_EQ(get_api_access_config(api_of(huge)).error(),
              "error sending request for url (" + url_of(huge, "/api/local/api-access-config") +
                  "): the reply is larger than the limit of 1048576 bytes");
    EXPECT_EQ(get_pending_authorizations(api_of(huge)).error(),
              "error sending request for url (" +
                  url_of(huge, "/api/local/pending-authorizations") +
                  "): the reply is larger than the limit of 1048576 bytes");
}

TEST(LocalApi, NothingIsPrinted) {
    platform::CapturedLines lines;
    const ScriptedServer backend(answering(401, "{}"));
    (void)get_pending_authorizations(api_of(backend));
    (void)resolve_authorization(api_of(backend), "x", true, true);
    EXPECT_TRUE(lines.output().empty());
    EXPECT_TRUE(lines.error().empty());
}

}  // namespace
}  // namespace ordovan::commands
