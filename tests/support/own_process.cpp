#include "support/own_process.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <fmt/format.h>

#include "platform/paths.h"

namespace ordovan::testing {

#ifdef _WIN32
platform::ProcessId own_process_id() {
    return GetCurrentProcessId();
}

std::string own_program_name() {
    return platform::executable_path().value().filename().string();
}
#else
platform::ProcessId own_process_id() {
    return ::getpid();
}

std::string own_program_name() {
    return platform::executable_path().value().filename().string().substr(0, 15);
}
#endif

std::string port_held_by_this_program(int port) {
    return fmt::format("Le port {} est occupé par un autre programme : {} (processus {})", port,
                       own_program_name(), own_process_id());
}

}  // namespace ordovan::testing
