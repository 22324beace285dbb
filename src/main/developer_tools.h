// Whether a run offers developer tools to its pages. They show the pages' code and storage and
// change them at will, so they are for support and page authors, asked for at each launch.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::main {

inline constexpr std::string_view developer_tools_argument = "--devtools";
inline constexpr std::string_view developer_tools_variable = "ORDOVAN_DEVTOOLS";

// On with `--devtools` among the program's arguments, or with the variable set to "1"; when on,
// one line says so and how to open them.
bool developer_tools_requested(const std::vector<std::string>& arguments,
                               const std::optional<std::string>& variable);

// The engine's remote debugging lets any program of the machine drive the pages, the channel
// and the token with them. Without developer tools it is refused wherever it is asked for: the
// program's arguments lose their `--remote-debugging-…` switches (returned without them), the
// engine's switches too, and the engine's variable is emptied; one line says what was refused.
// Call it before any thread starts.
std::vector<std::string> refuse_remote_debugging(std::vector<std::string> arguments);

// Whether an argument asks the engine for remote debugging.
bool is_remote_debugging_switch(std::string_view argument);

// The engine's switches as the engine splits them (at spaces outside double quotes), without
// those that ask for remote debugging.
std::string without_remote_debugging(std::string_view engine_switches);

}  // namespace ordovan::main
