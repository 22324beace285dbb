#include "main/developer_tools.h"

#include <algorithm>

#include "platform/diagnostics.h"

namespace ordovan::main {

bool developer_tools_requested(const std::vector<std::string>& arguments,
                               const std::optional<std::string>& variable) {
    const bool on = std::ranges::find(arguments, developer_tools_argument) != arguments.end() ||
                    variable == "1";
    if (on) {
        platform::print_out("[App] Outils de développement activés (F12, Ctrl+Maj+I, Inspecter)");
    }
    return on;
}

}  // namespace ordovan::main
