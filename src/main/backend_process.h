// The backend process the shell started, shared by start-up, the commands that guard its port
// and shutdown.
#pragma once

#include <mutex>
#include <optional>

#include "platform/process.h"

namespace ordovan::main {

// The running backend, when there is one. Whoever takes the process out stops it.
struct BackendProcess {
    std::mutex lock;
    std::optional<platform::Process> process;
};

}  // namespace ordovan::main
