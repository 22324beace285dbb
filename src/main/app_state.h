// State shared by the shell's handlers for the life of the process.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "main/security_token.h"
#include "platform/process.h"
#include "platform/worker_pool.h"

namespace ordovan::main {

// The running backend, when there is one. Whoever takes the process out stops it.
struct BackendProcess {
    std::mutex lock;
    std::optional<platform::Process> process;
};

struct AppState {
    explicit AppState(SecurityToken token) : security_token(std::move(token)) {}

    const SecurityToken security_token;
    // Task commands and blocking work.
    platform::WorkerPool workers;
};

}  // namespace ordovan::main
