#include "support/scripted_server.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>

namespace ordovan::testing {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::optional<std::string> header_in(std::string_view head, std::string_view name) {
    std::size_t line_start = head.find("\r\n");
    while (line_start != std::string_view::npos) {
        line_start += 2;
        const std::size_t line_end = head.find("\r\n", line_start);
        const std::string_view line = head.substr(line_start, line_end - line_start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && same_name(line.substr(0, colon), name)) {
            std::string_view value = line.substr(colon + 1);
            while (value.starts_with(' ') || value.starts_with('\t'))
                value.remove_prefix(1);
            while (value.ends_with(' ') || value.ends_with('\t'))
                value.remove_suffix(1);
            return std::string(value);
        }
        line_start = line_end;
    }
    return std::nullopt;
}

// The request's head and body, or nothing when the connection ends before them.
std::optional<ReceivedRequest> read_request(const LoopbackSocket& connection) {
    std::string received;
    std::array<char, 4096> chunk{};
    std::optional<std::size_t> head_end;
    std::size_t body_length = 0;
    while (!head_end || received.size() < *head_end + 4 + body_length) {
        const auto read = connection.receive(chunk.data(), chunk.size());
        if (read <= 0) return std::nullopt;
        received.append(chunk.data(), static_cast<std::size_t>(read));
        if (const auto end = received.find("\r\n\r\n"); !head_end && end != std::string::npos) {
            head_end = end;
            const auto length =
                header_in(std::string_view(received).substr(0, end), "Content-Length");
            body_length = length ? std::stoul(*length) : 0;
        }
    }
    return ReceivedRequest{received.substr(0, *head_end), received.substr(*head_end + 4)};
}

// Word `index` (from 0) of the request line.
std::string request_line_word(std::string_view head, int index) {
    std::string_view line = head.substr(0, head.find("\r\n"));
    for (int skipped = 0; skipped < index; ++skipped) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return {};
        line.remove_prefix(space + 1);
    }
    return std::string(line.substr(0, line.find(' ')));
}

}  // namespace

std::string ReceivedRequest::method() const {
    return request_line_word(head, 0);
}

std::string ReceivedRequest::target() const {
    return request_line_word(head, 1);
}

std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    return header_in(head, name);
}

ScriptedServer::ScriptedServer(Responder respond, int port)
    : respond_(std::move(respond)),
      listener_(LoopbackSocket::bound(true, port)),
      port_(listener_.port()),
      thread_([this] { serve(); }) {}

ScriptedServer::ScriptedServer(ScriptedReply reply, int port)
    : ScriptedServer([reply = std::move(reply)](const ReceivedRequest&) { return reply; }, port) {}

ScriptedServer::~ScriptedServer() {
    {
        std::scoped_lock guard(lock_);
        stopping_ = true;
    }
    stopped_.notify_all();
    (void)LoopbackSocket::connected(port_);  // wakes the accepting thread
    thread_.join();
    for (std::thread& connection : connections_)
        connection.join();
}

std::vector<ReceivedRequest> ScriptedServer::requests() const {
    std::scoped_lock guard(lock_);
    return requests_;
}

bool ScriptedServer::stopping() const {
    std::scoped_lock guard(lock_);
    return stopping_;
}

bool ScriptedServer::wait_unless_stopping(std::optional<std::chrono::milliseconds> duration) const {
    std::unique_lock guard(lock_);
    if (!duration) {
        stopped_.wait(guard, [this] { return stopping_; });
        return false;
    }
    return !stopped_.wait_for(guard, *duration, [this] { return stopping_; });
}

void ScriptedServer::serve() {
    while (true) {
        LoopbackSocket connection = listener_.accept();
        if (stopping() || !connection.valid()) return;
        // No test waits this long on a connection; a server that does would outlive its test.
        connection.limit_each_wait(std::chrono::seconds(10));
        connections_.emplace_back(
            [this, connection = std::move(connection)] { answer(connection); });
    }
}

void ScriptedServer::answer(const LoopbackSocket& connection) {
    const auto request = read_request(connection);
    if (!request) return;
    {
        std::scoped_lock guard(lock_);
        requests_.push_back(*request);
    }
    const ScriptedReply reply = respond_(*request);
    for (const std::string& chunk : reply.chunks) {
        if (!wait_unless_stopping(reply.pause) || !connection.send_all(chunk)) return;
    }
    if (reply.hold_open) {
        (void)wait_unless_stopping(std::nullopt);
        return;
    }
    connection.shutdown_sending();
}

std::string http_reply(int status, const std::string& body) {
    return fmt::format("HTTP/1.1 {} Scripted\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
                       status, body.size(), body);
}

}  // namespace ordovan::testing
