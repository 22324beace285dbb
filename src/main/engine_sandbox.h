// What the start says about the web engine's sandbox. On Linux the engine puts its page
// processes in user namespaces of their own and under a seccomp-bpf filter; where the system
// refuses this user namespaces, the engine drops them without a word and keeps the filter
// alone. One line says so then. A sandbox turned off on purpose adds nothing: with
// QTWEBENGINE_DISABLE_SANDBOX (which the engine announces itself, "Sandboxing disabled by
// user.") or a switch that turns it off among the engine's.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace ordovan::main {

struct EngineSandboxSettings {
    // QTWEBENGINE_DISABLE_SANDBOX: set at all, whatever its value, the engine runs without one.
    std::optional<std::string> disable_variable;
    // QTWEBENGINE_CHROMIUM_FLAGS, the engine's switches.
    std::optional<std::string> engine_switches;
};

// Whether the system lets this user make user namespaces; or why not.
using UserNamespaceCheck = std::function<std::expected<void, std::string>()>;

// The line that says the sandbox is reduced, if it is; `check` runs only when the answer
// depends on it.
std::optional<std::string> reduced_sandbox_line(const EngineSandboxSettings& settings,
                                                const UserNamespaceCheck& check);

// The settings of this process's environment, the system tried, and the line printed if any.
// Before the engine starts.
void tell_reduced_sandbox();

}  // namespace ordovan::main
