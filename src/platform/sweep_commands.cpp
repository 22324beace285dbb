#include "platform/sweep_commands.h"

namespace ordovan::platform {

ToolCommand taskkill_by_name(std::string_view executable_name) {
    return {"taskkill", {"/F", "/IM", std::string(executable_name)}};
}

std::vector<ToolCommand> wmic_python_server_deletes() {
    std::vector<ToolCommand> commands;
    for (const char* python : {"python.exe", "pythonw.exe"}) {
        commands.push_back(
            {"wmic",
             {"process", "where",
              std::string("commandline like '%uvicorn%main:app%' and name='") + python + "'",
              "delete"}});
    }
    return commands;
}

}  // namespace ordovan::platform
