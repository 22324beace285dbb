// A loopback HTTP server for client tests, on POSIX and Windows alike. Each connection is served
// on a thread of its own: one request read, then the scripted reply written chunk by chunk, then
// the connection closed, or held open unanswered until the server ends. It parses nothing beyond
// what it needs to find the request's end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/loopback_socket.h"

namespace ordovan::testing {

struct ScriptedReply {
    std::vector<std::string> chunks;     // written as they stand, in order
    std::chrono::milliseconds pause{0};  // before each chunk
    // After the chunks the connection stays open, the reply unfinished, until the server ends.
    bool hold_open = false;
};

struct ReceivedRequest {
    std::string head;  // the request line and the headers
    std::string body;

    std::string method() const;
    // The path and query as the request line gives them, percent-encoding and all.
    std::string target() const;
    // The first header of that name, whatever the case of its letters.
    std::optional<std::string> header(std::string_view name) const;
};

class ScriptedServer {
public:
    // Called on the connection's own thread, once per request: several at once when several
    // connections are open.
    using Responder = std::function<ScriptedReply(const ReceivedRequest&)>;

    // Listens on the loopback port, or on a free one when `port` is 0.
    explicit ScriptedServer(Responder respond, int port = 0);
    // The same reply to every request.
    explicit ScriptedServer(ScriptedReply reply, int port = 0);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return port_; }
    // In the order they were read whole, each recorded before it is answered.
    std::vector<ReceivedRequest> requests() const;

private:
    void serve();
    void answer(const LoopbackSocket& connection);
    bool stopping() const;
    // Waits for the duration, or for as long as the server serves when there is none; false
    // when the server ends meanwhile.
    bool wait_unless_stopping(std::optional<std::chrono::milliseconds> duration) const;

    const Responder respond_;
    LoopbackSocket listener_;
    const int port_;
    mutable std::mutex lock_;
    mutable std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<ReceivedRequest> requests_;
    std::vector<std::thread> connections_;  // only the accepting thread adds to it
    std::thread thread_;
};

// A whole reply in one chunk, with its length announced.
std::string http_reply(int status, const std::string& body);

}  // namespace ordovan::testing
