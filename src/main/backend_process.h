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

// A recorded backend that has ended is taken out of the slot, the rest of its tree ended and the
// process reaped: its exit code, or nothing in it when that cannot be told. Nothing while it
// runs or when none is recorded. The caller holds the slot's lock.
std::optional<std::optional<int>> take_if_ended(BackendProcess& backend);

}  // namespace ordovan::main
