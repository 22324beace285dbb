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

}  // namespace ordovan::main
