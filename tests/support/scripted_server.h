// A loopback HTTP server for client tests, on POSIX and Windows alike. Each connection has one
// request read, then the scripted reply written chunk by chunk, then the connection closed.
// It parses nothing beyond what it needs to find the request's end.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_socket.h"

namespace ordovan::testing {

struct ScriptedReply {
    std::vector<std::string> chunks;  // written as they stand, in order
    std::chrono::milliseconds pause{0};  // before each chunk
};

struct ReceivedRequest {
    std::string head;  // the request line and the headers
    std::string body;
};

class ScriptedServer {
public:
    explicit ScriptedServer(ScriptedReply reply);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return port_; }
    std::vector<ReceivedRequest> requests() const;

private:
    void serve();
    void answer(const LoopbackSocket& connection);

    const ScriptedReply reply_;
    LoopbackSocket listener_;
    const int port_;
    std::atomic<bool> stopping_ = false;
    mutable std::mutex lock_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

// A whole reply in one chunk, with its length announced.
std::string http_reply(int status, const std::string& body);

}  // namespace ordovan::testing
