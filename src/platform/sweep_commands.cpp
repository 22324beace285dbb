#include "platform/sweep_commands.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/ascii_case.h"

namespace ordovan::platform {

namespace {

constexpr std::array<std::string_view, 2> python_interpreters{"python.exe", "pythonw.exe"};

// The folder's text with one separator at its end, so that "C:\App" does not take in
// "C:\App2".
std::string folder_with_separator(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.remove_suffix(1);
    return std::string(folder) + '\\';
}

// The text inside a WQL string literal, as a LIKE pattern that matches it and nothing else:
// the pattern's wildcards go between brackets, the literal's escapes take a backslash.
std::string wql_like_literal(std::string_view text) {
    std::string pattern;
    for (const char c : text) {
        switch (c) {
            case '\\':
                pattern += "\\\\";
                break;
            case '\'':
                pattern += "\\'";
                break;
            case '%':
                pattern += "[%]";
                break;
            case '_':
                pattern += "[_]";
                break;
            case '[':
                pattern += "[[]";
                break;
            default:
                pattern += c;
        }
    }
    return pattern;
}

}  // namespace

ToolCommand taskkill_by_name(const std::filesystem::path& system_folder,
                             std::string_view executable_name) {
    return {system_folder / "taskkill.exe", {"/F", "/IM", std::string(executable_name)}};
}

std::vector<ToolCommand> wmic_python_server_deletes(const std::filesystem::path& system_folder,
                                                    std::string_view application_folder) {
    const std::string inside = wql_like_literal(folder_with_separator(application_folder));
    std::vector<ToolCommand> commands;
    for (const std::string_view python : python_interpreters) {
        std::string filter = "commandline like '%uvicorn%main:app%' and name='";
        filter += python;
        filter +=
            "' and (executablepath like '" + inside + "%' or commandline like '%" + inside + "%')";
        commands.push_back(
            {system_folder / "wbem" / "WMIC.exe", {"process", "where", filter, "delete"}});
    }
    return commands;
}

bool is_python_interpreter(std::string_view executable_name) {
    const std::string name = ascii_lowercase(executable_name);
    return std::ranges::find(python_interpreters, name) != python_interpreters.end();
}

bool is_backend_python_server(const ProcessDescription& process,
                              std::string_view application_folder) {
    if (!is_python_interpreter(process.name)) return false;
    const std::string line = ascii_lowercase(process.command_line);
    constexpr std::string_view server = "uvicorn";
    const auto found = line.find(server);
    if (found == std::string::npos ||
        line.find("main:app", found + server.size()) == std::string::npos) {
        return false;
    }
    const std::string inside = ascii_lowercase(folder_with_separator(application_folder));
    return ascii_lowercase(process.executable).starts_with(inside) ||
           line.find(inside) != std::string::npos;
}

}  // namespace ordovan::platform
