// State shared by the page commands for the life of the process.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "commands/security_token.h"
#include "platform/worker_pool.h"

namespace ordovan::commands {

// What a relaunch ends of this run before the new process starts.
struct RunEnding {
    std::function<void()> stop_backend;
    // Lets the new process become the running instance.
    std::function<void()> release_instance;
};

struct AppState {
    AppState(SecurityToken token, std::vector<std::string> arguments, RunEnding ending = {})
        : security_token(std::move(token)),
          arguments(std::move(arguments)),
          ending(std::move(ending)) {}

    const SecurityToken security_token;
    // The program's command-line arguments, without its own path.
    const std::vector<std::string> arguments;
    const RunEnding ending;
    // Task commands and blocking work.
    platform::WorkerPool workers;
    // The backend relays of the page, one after another in call order.
    platform::WorkerPool relays{std::chrono::seconds(30), {.threads = 1, .queued = 256}};
};

}  // namespace ordovan::commands
