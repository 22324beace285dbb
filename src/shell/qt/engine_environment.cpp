#include "shell/qt/engine_environment.h"

#include <string>

#include <fmt/format.h>

#include "platform/environment.h"

namespace ordovan::shell::qt {

namespace {

// The engine takes its switches from this variable; the ones already there stay.
constexpr std::string_view engine_switches = "QTWEBENGINE_CHROMIUM_FLAGS";

void add_engine_switch(const std::string& quoted_switch) {
    std::string switches = platform::environment_variable(engine_switches).value_or("");
    if (switches.find(quoted_switch) != std::string::npos) return;
    if (!switches.empty()) switches += ' ';
    platform::set_for_this_process_only(engine_switches, switches + quoted_switch);
}

}  // namespace

void choose_engine_environment(std::string_view localhost_address) {
    // Quoted whole: the engine splits the variable at spaces outside quotes.
    add_engine_switch(fmt::format("\"--host-resolver-rules=MAP localhost {}\"", localhost_address));
}

}  // namespace ordovan::shell::qt
