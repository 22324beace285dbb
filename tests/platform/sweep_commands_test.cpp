#include "platform/sweep_commands.h"

#include <gtest/gtest.h>

namespace ordovan::platform {
namespace {

const std::filesystem::path system_folder = std::filesystem::path("C:") / "Windows" / "System32";

// What the sweep runs on Windows, word for word: the system's own tools, by their full path.
TEST(SweepCommands, LinesAsTheSystemToolsTakeThem) {
    EXPECT_EQ(taskkill_by_name(system_folder, "ordovan_backend-x86_64-pc-windows-msvc.exe"),
              (ToolCommand{system_folder / "taskkill.exe",
                           {"/F", "/IM", "ordovan_backend-x86_64-pc-windows-msvc.exe"}}));
    const std::filesystem::path wmic = system_folder / "wbem" / "WMIC.exe";
    const std::vector<ToolCommand> deletes{
        {wmic,
         {"process", "where",
          "commandline like '%uvicorn%main:app%' and name='python.exe' and (executablepath like "
          "'C:\\\\Apps\\\\Ordovan\\\\%' or commandline like '%C:\\\\Apps\\\\Ordovan\\\\%')",
          "delete"}},
        {wmic,
         {"process", "where",
          "commandline like '%uvicorn%main:app%' and name='pythonw.exe' and (executablepath like "
          "'C:\\\\Apps\\\\Ordovan\\\\%' or commandline like '%C:\\\\Apps\\\\Ordovan\\\\%')",
          "delete"}},
    };
    EXPECT_EQ(wmic_python_server_deletes(system_folder, "C:\\Apps\\Ordovan"), deletes);
}

// A folder's text reaches WQL as a pattern that matches that text only: LIKE's wildcards in
// brackets, the string's escapes with a backslash, one separator at the end.
TEST(SweepCommands, TheApplicationFolderIsMatchedLiterally) {
    const struct {
        const char* folder;
        const char* pattern;
    } cases[] = {
        {"C:\\Apps\\Ordovan\\", "C:\\\\Apps\\\\Ordovan\\\\"},
        {"D:\\O'Brien\\100%_[x]", "D:\\\\O\\'Brien\\\\100[%][_][[]x]\\\\"},
        {"C:\\Program Files\\Ordovan é", "C:\\\\Program Files\\\\Ordovan é\\\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string filter =
            wmic_python_server_deletes(system_folder, c.folder)[0].arguments[2];
        EXPECT_EQ(filter, std::string("commandline like '%uvicorn%main:app%' and name='python.exe'"
                                      " and (executablepath like '") +
                              c.pattern + "%' or commandline like '%" + c.pattern + "%')");
    }
}

// The same filter over what a snapshot tells of a process, where the tool is missing.
TEST(SweepCommands, SnapshotFilterIsTheCommandsOne) {
    const std::string_view app = "C:\\Apps\\Ordovan";
    const struct {
        const char* name;
        ProcessDescription process;
        bool swept;
    } cases[] = {
        {"python in the application folder",
         {"python.exe", "C:\\Apps\\Ordovan\\python\\python.exe",
          "python.exe -m uvicorn main:app --port 8001"},
         true},
        {"another python naming the folder on its command line",
         {"pythonw.exe", "C:\\Python312\\pythonw.exe",
          "pythonw -m uvicorn --app-dir C:\\Apps\\Ordovan\\backend main:app"},
         true},
        {"names and folder in other case",
         {"PYTHON.EXE", "c:\\apps\\ordovan\\python.exe", "python -m UVICORN Main:App"},
         true},
        {"a stranger's server",
         {"python.exe", "C:\\Python312\\python.exe", "python -m uvicorn main:app"},
         false},
        {"a folder that only starts like the application's",
         {"python.exe", "C:\\Apps\\Ordovan2\\python.exe",
          "python -m uvicorn main:app C:\\Apps\\Ordovan2\\x"},
         false},
        {"main:app before uvicorn",
         {"python.exe", "C:\\Apps\\Ordovan\\python.exe", "python main:app uvicorn"},
         false},
        {"not a server",
         {"python.exe", "C:\\Apps\\Ordovan\\python.exe", "python -m http.server"},
         false},
        {"another interpreter",
         {"python3.exe", "C:\\Apps\\Ordovan\\python3.exe", "python3 -m uvicorn main:app"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_backend_python_server(c.process, app), c.swept);
    }
}

}  // namespace
}  // namespace ordovan::platform
