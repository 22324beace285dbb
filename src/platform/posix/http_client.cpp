#include "platform/http_client.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>

namespace ordovan::platform {

namespace {

HttpFailure::Kind failure_kind(httplib::Error error, bool headers_in) {
    switch (error) {
        case httplib::Error::Connection:
        case httplib::Error::ConnectionTimeout:
            return HttpFailure::Kind::no_connection;
        case httplib::Error::Write:
            return HttpFailure::Kind::send_failed;
        // The client does not tell a read time-out from a broken connection.
        case httplib::Error::Read:
            return headers_in ? HttpFailure::Kind::read_failed : HttpFailure::Kind::timed_out;
        default:
            return HttpFailure::Kind::read_failed;
    }
}

}  // namespace

std::expected<HttpReply, HttpFailure> send_http_request(const HttpRequest& request) {
    httplib::Client client(request.host, request.port);
    client.set_connection_timeout(request.limits.connect);
    client.set_read_timeout(request.limits.read);
    client.set_write_timeout(request.limits.write);

    httplib::Request sent;
    sent.method = request.method;
    sent.path = request.path;
    for (const auto& [name, value] : request.headers) sent.headers.emplace(name, value);
    if (!request.content_type.empty()) sent.headers.emplace("Content-Type", request.content_type);
    sent.body = request.body;

    std::optional<int> status;  // set once the headers are in
    std::string body;
    bool too_large = false;
    sent.response_handler = [&](const httplib::Response& reply) {
        status = reply.status;
        return true;
    };
    sent.content_receiver = [&](const char* data, std::size_t size, std::uint64_t,
                                std::uint64_t) {
        too_large = size > request.max_body_size - body.size();
        if (!too_large) body.append(data, size);
        return !too_large;
    };

    // The client bounds each phase by itself; the watch ends the whole request at the total
    // limit, however slowly the reply trickles in.
    std::atomic<bool> overdue = false;
    const httplib::Result reply = [&] {
        if (!request.limits.total) return client.send(sent);
        std::mutex lock;
        std::condition_variable_any woken;  // only by the stop request
        std::jthread deadline_watch([&](std::stop_token request_over) {
            std::unique_lock guard(lock);
            woken.wait_for(guard, request_over, *request.limits.total, [] { return false; });
            if (!request_over.stop_requested()) {
                overdue = true;
                client.stop();
            }
        });
        return client.send(sent);
    }();
    if (reply) return HttpReply{reply->status, std::move(body)};
    if (too_large) return std::unexpected(HttpFailure{HttpFailure::Kind::too_large, status});
    if (overdue) return std::unexpected(HttpFailure{HttpFailure::Kind::timed_out, status});
    return std::unexpected(HttpFailure{failure_kind(reply.error(), status.has_value()), status});
}

}  // namespace ordovan::platform
