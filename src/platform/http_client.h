// One HTTP/1.1 request to a local server and its reply: cpp-httplib on POSIX, WinHTTP on
// Windows. Each request opens a connection of its own; none is reused.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ordovan::platform {

struct HttpLimits {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds read;  // for each read
    std::chrono::milliseconds write;
    // The whole exchange, however slowly the reply trickles in; unbounded when not given.
    std::optional<std::chrono::milliseconds> total;
};

struct HttpRequest {
    std::string host;
    int port = 0;
    std::string method;  // "GET" or "POST"
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string content_type;  // sent with the body when not empty
    HttpLimits limits;
    // A longer reply body is not read further: the request fails with too_large.
    std::size_t max_body_size = std::numeric_limits<std::size_t>::max();
};

struct HttpReply {
    int status = 0;
    std::string body;
};

struct HttpFailure {
    enum class Kind {
        no_connection,  // refused, or not connected within the connect limit
        send_failed,    // the request could not be sent whole
        timed_out,      // no complete reply within the read limit or the total limit
        read_failed,    // the connection broke before the reply was whole
        too_large,      // the body is longer than max_body_size
    };
    Kind kind;
    // The reply's status when its headers had come in before the failure.
    std::optional<int> status;
};

std::expected<HttpReply, HttpFailure> send_http_request(const HttpRequest& request);

}  // namespace ordovan::platform
