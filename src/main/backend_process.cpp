#include "main/backend_process.h"

namespace ordovan::main {

std::optional<std::optional<int>> take_if_ended(BackendProcess& backend) {
    if (!backend.process || platform::process_running(backend.process->id())) return std::nullopt;
    // Until it is reaped its id still names it: the rest of its tree goes first.
    (void)platform::kill_process_tree(backend.process->id());
    const auto code = backend.process->wait();
    backend.process.reset();
    return code ? std::optional<int>(*code) : std::nullopt;
}

}  // namespace ordovan::main
