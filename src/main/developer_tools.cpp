#include "main/developer_tools.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "shell/engine_environment.h"

namespace ordovan::main {

namespace {

constexpr std::string_view remote_debugging_variable = "QTWEBENGINE_REMOTE_DEBUGGING";

bool asked(const std::vector<std::string>& arguments, const std::optional<std::string>& variable) {
    return std::ranges::find(arguments, developer_tools_argument) != arguments.end() ||
           variable == "1";
}

}  // namespace

bool is_remote_debugging_switch(std::string_view argument) {
    if (argument.starts_with('"')) argument.remove_prefix(1);
    return argument.starts_with("--remote-debugging-");
}

std::string without_remote_debugging(std::string_view engine_switches) {
    std::vector<std::string> kept = shell::engine_switch_words(engine_switches);
    std::erase_if(kept, [](const std::string& word) { return is_remote_debugging_switch(word); });
    return fmt::format("{}", fmt::join(kept, " "));
}

std::vector<std::string> refuse_remote_debugging(std::vector<std::string> arguments) {
    if (asked(arguments, platform::environment_variable(developer_tools_variable))) {
        return arguments;
    }
    std::vector<std::string> refused;
    for (const std::string& argument : arguments) {
        if (is_remote_debugging_switch(argument)) refused.push_back(argument);
    }
    std::erase_if(arguments, [](const std::string& a) { return is_remote_debugging_switch(a); });
    if (const auto switches = platform::environment_variable(shell::engine_switches_variable)) {
        const std::string kept = without_remote_debugging(*switches);
        if (kept != *switches) {
            refused.push_back(std::string(shell::engine_switches_variable));
            platform::set_for_this_process_only(shell::engine_switches_variable, kept);
        }
    }
    if (const auto address = platform::environment_variable(remote_debugging_variable);
        address && !address->empty()) {
        refused.push_back(std::string(remote_debugging_variable));
        platform::set_for_this_process_only(remote_debugging_variable, "");
    }
    if (!refused.empty()) {
        platform::print_out("[App] Débogage distant refusé sans {} : {}", developer_tools_argument,
                            fmt::join(refused, ", "));
    }
    return arguments;
}

bool developer_tools_requested(const std::vector<std::string>& arguments,
                               const std::optional<std::string>& variable) {
    const bool on = asked(arguments, variable);
    if (on) {
        platform::print_out("[App] Outils de développement activés (F12, Ctrl+Maj+I, Inspecter)");
    }
    return on;
}

}  // namespace ordovan::main
