#include "main/developer_tools.h"

#include <algorithm>

namespace ordovan::main {

bool developer_tools_requested(const std::vector<std::string>& arguments,
                               const std::optional<std::string>& variable) {
    return std::ranges::find(arguments, developer_tools_argument) != arguments.end() ||
           variable == "1";
}

}  // namespace ordovan::main
