#include "commands/local_api.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "platform/diagnostics.h"
#include "support/local_server.h"
#include "support/unused_port.h"

namespace ordovan::commands {
namespace {

using platform::Json;
using namespace std::chrono_literals;

// A backend whose every answer the test chooses, recording what it was sent.
class FakeBackend {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit FakeBackend(Handler handler) : handler_(std::move(handler)) {}
    std::vector<httplib::Request> requests() {
        std::scoped_lock lock(mutex_);
        return requests_;
    }
    LocalApi api() const { return {"127.0.0.1", port, "the-token"}; }

private:
    Handler handler_;
    std::mutex mutex_;
    std::vector<httplib::Request> requests_;
    testing::LocalServer server_{[this](httplib::Server& server) {
        auto record = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::scoped_lock lock(mutex_);
                requests_.push_back(request);
            }
            handler_(request, response);
        };
        server.Get(R"(/api/local/.*)", record);
        server.Post(R"(/api/local/.*)", record);
        server.Delete(R"(/api/local/.*)", record);
    }};

public:
    const int port = server_.port();
};

FakeBackend::Handler answering(int status, std::string body) {
    return [status, body](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(body, "application/json");
    };
}

TEST(LocalApi, RequestsCarryTheTokenAndBodiesInOrder) {
    FakeBackend backend(answering(200, R"({"authorized": true, "success": true})"));
    EXPECT_EQ(resolve_authorization(backend.api(), "lims", true, false).value(), true);
    EXPECT_EQ(set_api_access_mode(backend.api(), "anything").value(), true);
    EXPECT_EQ(revoke_api_client(backend.api(), "a/b c").value(), true);
    EXPECT_TRUE(get_pending_authorizations(backend.api()).has_value());
    EXPECT_TRUE(get_api_access_config(backend.api()).has_value());

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 5u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.get_header_value("X-Ordovan-Token"), "the-token");
    }
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/local/authorize-client");
    EXPECT_EQ(requests[0].body, R"({"client_id":"lims","authorized":true,"remember":false})");
    EXPECT_EQ(requests[0].get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(requests[1].path, "/api/local/api-access-config");
    EXPECT_EQ(requests[1].body, R"({"mode":"anything"})");
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[2].target, "/api/local/authorized-client/a%2Fb%20c");
    EXPECT_EQ(requests[3].method, "GET");
    EXPECT_EQ(requests[3].path, "/api/local/pending-authorizations");
    EXPECT_EQ(requests[4].path, "/api/local/api-access-config");
}

TEST(LocalApi, RepliesPassThroughOrGiveTheirBooleanOnly) {
    const std::string listing = R"({"pending":[{"client_id":"x","z":1,"a":2}]})";
    FakeBackend backend(answering(200, listing));
    EXPECT_EQ(get_pending_authorizations(backend.api())->dump(), listing);
    EXPECT_EQ(get_api_access_config(backend.api())->dump(), listing);
    // A reply without the member, or with a non-boolean one, reads as false.
    EXPECT_EQ(resolve_authorization(backend.api(), "x", true, true).value(), false);
    FakeBackend stringly(answering(200, R"({"success": "true", "authorized": 1})"));
    EXPECT_EQ(set_api_access_mode(stringly.api(), "ask").value(), false);
    EXPECT_EQ(revoke_api_client(stringly.api(), "x").value(), false);
    EXPECT_EQ(resolve_authorization(stringly.api(), "x", true, true).value(), false);
}

TEST(LocalApi, ErrorStatusesAndUnreadableReplies) {
    FakeBackend unauthorized(answering(401, R"({"error": "unauthorized"})"));
    EXPECT_EQ(get_pending_authorizations(unauthorized.api())->dump(), R"({"pending":[]})");
    const std::string url = "http://127.0.0.1:" + std::to_string(unauthorized.port);
    EXPECT_EQ(resolve_authorization(unauthorized.api(), "x", true, true).error(),
              "HTTP status client error (401 Unauthorized) for url (" + url +
                  "/api/local/authorize-client)");
    FakeBackend failing(answering(500, "boom"));
    EXPECT_EQ(get_api_access_config(failing.api()).error(),
              "HTTP status server error (500 Internal Server Error) for url (http://127.0.0.1:" +
                  std::to_string(failing.port) + "/api/local/api-access-config)");
    FakeBackend not_json(answering(200, "<html>"));
    EXPECT_FALSE(get_pending_authorizations(not_json.api()).has_value());
    EXPECT_FALSE(get_api_access_config(not_json.api()).has_value());
    EXPECT_FALSE(set_api_access_mode(not_json.api(), "ask").has_value());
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

TEST(LocalApi, PendingListIsBoundedWhenTheBackendNeverAnswers) {
    // The backend answers "{}" only once the test is over: getting the empty list means the
    // request gave up by itself.
    std::promise<void> test_over;
    std::shared_future<void> over = test_over.get_future().share();
    FakeBackend silent([over](const httplib::Request&, httplib::Response& response) {
        over.wait_for(60s);
        response.set_content("{}", "application/json");
    });
    EXPECT_EQ(get_pending_authorizations(silent.api())->dump(), R"({"pending":[]})");
    test_over.set_value();
}

TEST(LocalApi, RelaysGiveUpOnASilentBackendAfterTheirLimit) {
    std::promise<void> test_over;
    std::shared_future<void> over = test_over.get_future().share();
    FakeBackend silent([over](const httplib::Request&, httplib::Response& response) {
        over.wait_for(60s);
        response.set_content("{}", "application/json");
    });
    LocalApi api = silent.api();
    api.reply_time_limit = 300ms;
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port);
    EXPECT_EQ(get_api_access_config(api).error(),
              "error sending request for url (" + url +
                  "/api/local/api-access-config): no complete reply before the read time-out");
    EXPECT_FALSE(revoke_api_client(api, "x").has_value());
    test_over.set_value();
}

TEST(LocalApi, RepliesThatCannotBeReadWholeFail) {
    // Headers announce more than is sent, then the connection closes.
    FakeBackend cut_short([](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            100, "application/json", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                sink.write("{\"pending\"", 10);
                return false;
            });
    });
    const std::string cut_url = "http://127.0.0.1:" + std::to_string(cut_short.port);
    EXPECT_EQ(get_pending_authorizations(cut_short.api()).error(),
              "error sending request for url (" + cut_url +
                  "/api/local/pending-authorizations): the reply was cut short");

    FakeBackend huge(answering(200, "[" + std::string(max_relay_reply_size, ' ') + "]"));
    const std::string huge_url = "http://127.0.0.1:" + std::to_string(huge.port);
    EXPECT_EQ(get_api_access_config(huge.api()).error(),
              "error sending request for url (" + huge_url +
                  "/api/local/api-access-config): the reply is larger than the limit of 1048576 "
                  "bytes");
    EXPECT_EQ(get_pending_authorizations(huge.api()).error(),
              "error sending request for url (" + huge_url +
                  "/api/local/pending-authorizations): the reply is larger than the limit of "
                  "1048576 bytes");
}

TEST(LocalApi, NothingIsPrinted) {
    platform::CapturedLines lines;
    FakeBackend backend(answering(401, "{}"));
    (void)get_pending_authorizations(backend.api());
    (void)resolve_authorization(backend.api(), "x", true, true);
    EXPECT_TRUE(lines.output().empty());
    EXPECT_TRUE(lines.error().empty());
}

}  // namespace
}  // namespace ordovan::commands
