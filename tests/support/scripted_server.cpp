#include "support/scripted_server.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include <fmt/format.h>

namespace ordovan::testing {

namespace {

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::size_t announced_length(const std::string& head) {
    const std::string name = "\r\ncontent-length:";
    const std::string lowered = lower(head);
    const auto at = lowered.find(name);
    if (at == std::string::npos) return 0;
    return std::stoul(head.substr(at + name.size()));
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
            body_length = announced_length(received.substr(0, end));
        }
    }
    return ReceivedRequest{received.substr(0, *head_end), received.substr(*head_end + 4)};
}

}  // namespace

ScriptedServer::ScriptedServer(ScriptedReply reply)
    : reply_(std::move(reply)),
      listener_(LoopbackSocket::bound(true)),
      port_(listener_.port()),
      thread_([this] { serve(); }) {}

ScriptedServer::~ScriptedServer() {
    stopping_ = true;
    (void)LoopbackSocket::connected(port_);  // wakes the accepting thread
    thread_.join();
}

std::vector<ReceivedRequest> ScriptedServer::requests() const {
    std::scoped_lock guard(lock_);
    return requests_;
}

void ScriptedServer::serve() {
    while (!stopping_) {
        const LoopbackSocket connection = listener_.accept();
        if (stopping_ || !connection.valid()) return;
        answer(connection);
    }
}

void ScriptedServer::answer(const LoopbackSocket& connection) {
    auto request = read_request(connection);
    if (!request) return;
    {
        std::scoped_lock guard(lock_);
        requests_.push_back(std::move(*request));
    }
    for (const std::string& chunk : reply_.chunks) {
        const auto resume = std::chrono::steady_clock::now() + reply_.pause;
        while (!stopping_ && std::chrono::steady_clock::now() < resume) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (stopping_ || !connection.send_all(chunk)) return;
    }
    connection.shutdown_sending();
}

std::string http_reply(int status, const std::string& body) {
    return fmt::format("HTTP/1.1 {} Scripted\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
                       status, body.size(), body);
}

}  // namespace ordovan::testing
