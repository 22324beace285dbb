// The HTTP client for the loopback. A library client (cpp-httplib, WinHTTP) connects and sends in
// one call, which leaves no moment to check whom the connection reached before the request (and
// the token it may carry) goes out; here the connection is made first, checked, then used.
#include "platform/http_client.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>

#include <fmt/format.h>

#include "platform/ascii_case.h"
#include "platform/stream_socket.h"

namespace ordovan::platform {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = HttpFailure::Kind;

// Longer reply heads are not taken: no local server sends one.
constexpr std::size_t max_head_size = 64 * 1024;

std::string request_text(const HttpRequest& request) {
    const std::string authority = request.host.contains(':')
                                      ? fmt::format("[{}]:{}", request.host, request.port)
                                      : fmt::format("{}:{}", request.host, request.port);
    std::string text = fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\nConnection: close\r\n",
                                   request.method, request.path, authority);
    for (const auto& [name, value] : request.headers)
        text += fmt::format("{}: {}\r\n", name, value);
    if (!request.content_type.empty()) {
        text += fmt::format("Content-Type: {}\r\n", request.content_type);
    }
    if (!request.body.empty() || request.method == "POST") {
        text += fmt::format("Content-Length: {}\r\n", request.body.size());
    }
    text += "\r\n";
    text += request.body;
    return text;
}

bool send_all(StreamSocket& socket, std::string_view data, std::chrono::milliseconds write_limit) {
    while (!data.empty()) {
        if (!socket.wait_writable(Clock::now() + write_limit)) return false;
        const auto sent = socket.send_some(data);
        if (!sent) {
            if (sent.error() == SocketError::not_ready) continue;
            return false;
        }
        data.remove_prefix(*sent);
    }
    return true;
}

// The reply as it comes in: each read waits at most the read limit, and all of them together
// end at the total limit.
class ReplyReader {
public:
    ReplyReader(StreamSocket& socket, const HttpRequest& request)
        : socket_(socket),
          read_limit_(request.limits.read),
          total_end_(request.limits.total ? Clock::now() + *request.limits.total
                                          : Clock::time_point::max()) {}

    enum class Read { more, closed, failed, overdue };

    // Appends what comes next to `buffer_`.
    Read read_more() {
        const auto read_end = std::min(Clock::now() + read_limit_, total_end_);
        if (!socket_.wait_readable(read_end)) {
            return Clock::now() >= total_end_ ? Read::overdue : Read::failed;
        }
        char chunk[16 * 1024];
        const auto got = socket_.receive_some(chunk);
        if (!got) return got.error() == SocketError::not_ready ? read_more() : Read::failed;
        if (*got == 0) return Read::closed;
        buffer_.append(chunk, *got);
        return Read::more;
    }

    std::string& buffer() { return buffer_; }

private:
    StreamSocket& socket_;
    std::chrono::milliseconds read_limit_;
    Clock::time_point total_end_;
    std::string buffer_;
};

struct Head {
    int status = 0;
    std::optional<std::size_t> content_length;
    bool chunked = false;
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<Head> parse_head(std::string_view head) {
    const auto line_end = head.find("\r\n");
    const std::string_view status_line = head.substr(0, line_end);
    if (!status_line.starts_with("HTTP/1.") || status_line.size() < 12) return std::nullopt;
    Head parsed;
    const auto [end, error] =
        std::from_chars(status_line.data() + 9, status_line.data() + 12, parsed.status);
    if (error != std::errc() || end != status_line.data() + 12) return std::nullopt;
    std::string_view rest = line_end == std::string_view::npos ? "" : head.substr(line_end + 2);
    while (!rest.empty()) {
        const auto next = rest.find("\r\n");
        const std::string_view line = rest.substr(0, next);
        rest = next == std::string_view::npos ? "" : rest.substr(next + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (equal_ignoring_ascii_case(name, "Content-Length")) {
            std::size_t length = 0;
            const auto [at, bad] =
                std::from_chars(value.data(), value.data() + value.size(), length);
            if (bad != std::errc() || at != value.data() + value.size()) return std::nullopt;
            parsed.content_length = length;
        } else if (equal_ignoring_ascii_case(name, "Transfer-Encoding")) {
            parsed.chunked = equal_ignoring_ascii_case(value, "chunked");
        }
    }
    return parsed;
}

// Reads the rest of the reply from `reader` once the head is in.
class BodyReader {
public:
    BodyReader(ReplyReader& reader, const Head& head, std::size_t max_size)
        : reader_(reader), head_(head), max_size_(max_size) {}

    std::expected<std::string, HttpFailure> read() {
        if (head_.status < 200 || head_.status == 204 || head_.status == 304) return body_;
        if (head_.chunked) return read_chunks();
        if (head_.content_length) {
            if (*head_.content_length > max_size_) return failure(Kind::too_large);
            if (auto got = take(*head_.content_length); !got) return std::unexpected(got.error());
            return body_;
        }
        while (true) {
            if (auto kept = keep_buffer(); !kept) return std::unexpected(kept.error());
            const auto read = reader_.read_more();
            if (read == ReplyReader::Read::closed) return body_;
            if (read != ReplyReader::Read::more) return failure(kind_of(read));
        }
    }

private:
    std::unexpected<HttpFailure> failure(Kind kind) const {
        return std::unexpected(HttpFailure{kind, head_.status, {}});
    }

    static Kind kind_of(ReplyReader::Read read) {
        return read == ReplyReader::Read::overdue ? Kind::timed_out : Kind::read_failed;
    }

    // Moves what was read into the body.
    std::expected<void, HttpFailure> keep_buffer() {
        std::string& buffer = reader_.buffer();
        if (buffer.size() > max_size_ - body_.size()) return failure(Kind::too_large);
        body_ += buffer;
        buffer.clear();
        return {};
    }

    // Waits until `size` bytes are buffered.
    std::expected<void, HttpFailure> buffer_at_least(std::size_t size) {
        while (reader_.buffer().size() < size) {
            const auto read = reader_.read_more();
            if (read != ReplyReader::Read::more) return failure(kind_of(read));
        }
        return {};
    }

    // Moves exactly `size` bytes into the body.
    std::expected<void, HttpFailure> take(std::size_t size) {
        if (size > max_size_ - body_.size()) return failure(Kind::too_large);
        if (auto got = buffer_at_least(size); !got) return got;
        std::string& buffer = reader_.buffer();
        body_.append(buffer, 0, size);
        buffer.erase(0, size);
        return {};
    }

    // One line of the chunked framing, without its line break.
    std::expected<std::string, HttpFailure> line() {
        std::string& buffer = reader_.buffer();
        while (buffer.find("\r\n") == std::string::npos) {
            if (buffer.size() > max_head_size) return failure(Kind::read_failed);
            const auto read = reader_.read_more();
            if (read != ReplyReader::Read::more) return failure(kind_of(read));
        }
        const auto end = buffer.find("\r\n");
        std::string text = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        return text;
    }

    std::expected<std::string, HttpFailure> read_chunks() {
        while (true) {
            auto size_line = line();
            if (!size_line) return std::unexpected(size_line.error());
            std::size_t size = 0;
            const std::string_view digits =
                trimmed(std::string_view(*size_line).substr(0, size_line->find(';')));
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
            if (error != std::errc() || end != digits.data() + digits.size()) {
                return failure(Kind::read_failed);
            }
            if (size == 0) break;
            if (auto got = take(size); !got) return std::unexpected(got.error());
            if (auto ending = line(); !ending || !ending->empty()) {
                return failure(ending ? Kind::read_failed : ending.error().kind);
            }
        }
        // Trailers, up to the empty line.
        while (true) {
            auto trailer = line();
            if (!trailer) return std::unexpected(trailer.error());
            if (trailer->empty()) return body_;
        }
    }

    ReplyReader& reader_;
    const Head& head_;
    const std::size_t max_size_;
    std::string body_;
};

}  // namespace

std::string request_url(const HttpRequest& request) {
    return fmt::format("http://{}:{}{}", request.host, request.port, request.path);
}

std::string failure_text(const HttpRequest& request, const HttpFailure& failure) {
    const auto with_url = [&request](std::string_view reason) {
        return fmt::format("error sending request for url ({}): {}", request_url(request), reason);
    };
    switch (failure.kind) {
        case Kind::no_connection:
            return with_url("connection refused or timed out");
        case Kind::send_failed:
            return with_url("the request could not be sent");
        case Kind::timed_out: {
            const bool one_deadline =
                request.limits.total && *request.limits.total <= request.limits.read;
            return with_url(one_deadline ? "no complete reply before the time limit"
                                         : "no complete reply before the read time-out");
        }
        case Kind::read_failed:
            return with_url("the reply was cut short");
        case Kind::too_large:
            return with_url(fmt::format("the reply is larger than the limit of {} bytes",
                                        request.max_body_size));
        case Kind::peer_refused:
            return failure.refusal;
    }
    return with_url("the reply was cut short");
}

std::expected<HttpReply, HttpFailure> send_http_request(const HttpRequest& request) {
    auto socket =
        StreamSocket::connect(request.host, request.port, Clock::now() + request.limits.connect);
    if (!socket) return std::unexpected(HttpFailure{Kind::no_connection, {}, {}});
    if (request.check_peer) {
        const auto ends = socket->ends();
        if (!ends) return std::unexpected(HttpFailure{Kind::no_connection, {}, {}});
        if (auto allowed = request.check_peer(*ends); !allowed) {
            return std::unexpected(HttpFailure{Kind::peer_refused, {}, std::move(allowed.error())});
        }
    }
    if (!send_all(*socket, request_text(request), request.limits.write)) {
        return std::unexpected(HttpFailure{Kind::send_failed, {}, {}});
    }

    ReplyReader reader(*socket, request);
    std::size_t head_end = std::string::npos;
    while ((head_end = reader.buffer().find("\r\n\r\n")) == std::string::npos) {
        if (reader.buffer().size() > max_head_size) {
            return std::unexpected(HttpFailure{Kind::read_failed, {}, {}});
        }
        const auto read = reader.read_more();
        if (read == ReplyReader::Read::more) continue;
        // Without a head, a closed or silent server alike gave no reply in time.
        return std::unexpected(HttpFailure{
            read == ReplyReader::Read::closed ? Kind::read_failed : Kind::timed_out, {}, {}});
    }
    const auto head = parse_head(std::string_view(reader.buffer()).substr(0, head_end));
    if (!head) return std::unexpected(HttpFailure{Kind::read_failed, {}, {}});
    reader.buffer().erase(0, head_end + 4);

    auto body = BodyReader(reader, *head, request.max_body_size).read();
    if (!body) return std::unexpected(body.error());
    return HttpReply{head->status, std::move(*body)};
}

}  // namespace ordovan::platform
