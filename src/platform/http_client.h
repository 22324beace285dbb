// One HTTP/1.1 request to a local server and its reply, on plain sockets (POSIX or Winsock).
// Each request opens a connection of its own; none is reused. Whom the connection reached can be
// checked before a byte of the request is sent. Redirects are replies like any other: none is
// followed.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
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

// The two ends of a TCP connection as the client sees them.
struct ConnectionEnds {
    std::string local_address;  // numeric, "127.0.0.1" or "::1"
    int local_port = 0;
    std::string remote_address;
    int remote_port = 0;
};

// Asked once the connection is made, before the request is sent: an error ends the request.
using PeerCheck = std::function<std::expected<void, std::string>(const ConnectionEnds&)>;

struct HttpRequest {
    std::string host;  // a numeric address: a name is not resolved, the request fails
    int port = 0;
    std::string method;  // "GET" or "POST"
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string content_type;  // sent with the body when not empty
    HttpLimits limits;
    // A longer reply body is not read further: the request fails with too_large.
    std::size_t max_body_size = std::numeric_limits<std::size_t>::max();
    PeerCheck check_peer;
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
        peer_refused,   // the peer check refused whom the connection reached; nothing was sent
    };
    Kind kind;
    // The reply's status when its headers had come in before the failure.
    std::optional<int> status;
    // Why the peer check refused.
    std::string refusal;
};

std::expected<HttpReply, HttpFailure> send_http_request(const HttpRequest& request);

// The request's address as the error texts name it: "http://HOST:PORT/PATH".
std::string request_url(const HttpRequest& request);

// The failure as the requests' error texts give it: "error sending request for url (URL):
// REASON". A time-out is named after the request's bounds: the read time-out when each read had
// a limit shorter than the whole request, the time limit when one deadline bounded it all. A
// refused peer was sent nothing: its text is the check's reason alone.
std::string failure_text(const HttpRequest& request, const HttpFailure& failure);

}  // namespace ordovan::platform
