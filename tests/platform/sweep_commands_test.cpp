#include "platform/sweep_commands.h"

#include <gtest/gtest.h>

namespace ordovan::platform {
namespace {

// What the sweep runs on Windows, word for word.
TEST(SweepCommands, LinesAsTheSystemToolsTakeThem) {
    EXPECT_EQ(taskkill_by_name("ordovan_backend-x86_64-pc-windows-msvc.exe"),
              (ToolCommand{"taskkill", {"/F", "/IM", "ordovan_backend-x86_64-pc-windows-msvc.exe"}}));
    const std::vector<ToolCommand> deletes{
        {"wmic",
         {"process", "where", "commandline like '%uvicorn%main:app%' and name='python.exe'",
          "delete"}},
        {"wmic",
         {"process", "where", "commandline like '%uvicorn%main:app%' and name='pythonw.exe'",
          "delete"}},
    };
    EXPECT_EQ(wmic_python_server_deletes(), deletes);
}

}  // namespace
}  // namespace ordovan::platform
