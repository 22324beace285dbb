#include "main/engine_sandbox.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/user_namespaces.h"
#include "shell/engine_environment.h"

namespace ordovan::main {

namespace {

// The engine's switches that turn off the sandbox, or its namespaces.
constexpr std::string_view sandbox_off_switches[] = {"--no-sandbox", "--disable-namespace-sandbox"};

// A switch may be quoted whole.
bool has_sandbox_off_switch(std::string_view switches) {
    for (const std::string& quoted : shell::engine_switch_words(switches)) {
        std::string_view word = quoted;
        if (word.size() >= 2 && word.starts_with('"') && word.ends_with('"')) {
            word = word.substr(1, word.size() - 2);
        }
        if (std::ranges::find(sandbox_off_switches, word) != std::end(sandbox_off_switches)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<std::string> reduced_sandbox_line(const EngineSandboxSettings& settings,
                                                const UserNamespaceCheck& check) {
    if (settings.disable_variable) return std::nullopt;
    if (settings.engine_switches && has_sandbox_off_switch(*settings.engine_switches)) {
        return std::nullopt;
    }
    const auto available = check();
    if (available) return std::nullopt;
    return fmt::format(
        "[Security] Bac à sable du moteur web réduit : le système refuse les espaces de noms "
        "utilisateur ({}) ; les pages ne tournent que sous le filtre seccomp-bpf",
        available.error());
}

void tell_reduced_sandbox() {
    const EngineSandboxSettings settings{
        platform::environment_variable("QTWEBENGINE_DISABLE_SANDBOX"),
        platform::environment_variable("QTWEBENGINE_CHROMIUM_FLAGS")};
    if (const auto line = reduced_sandbox_line(settings, platform::user_namespaces_available)) {
        platform::print_err("{}", *line);
    }
}

}  // namespace ordovan::main
