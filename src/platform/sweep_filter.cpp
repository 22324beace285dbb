#include "platform/sweep_filter.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/ascii_case.h"

namespace ordovan::platform {

namespace {

constexpr std::array<std::string_view, 2> python_interpreters{"python.exe", "pythonw.exe"};

bool is_python_interpreter(std::string_view executable_name) {
    return std::ranges::any_of(python_interpreters, [&](std::string_view python) {
        return equal_ignoring_ascii_case(executable_name, python);
    });
}

bool is_target_name(std::string_view executable_name, const SweepTargets& targets) {
    return std::ranges::any_of(targets.executable_names, [&](const std::string& name) {
        return equal_ignoring_ascii_case(executable_name, name);
    });
}

// The folder's text with one separator at its end, so that "C:\App" does not take in
// "C:\App2".
std::string folder_with_separator(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.remove_suffix(1);
    return std::string(folder) + '\\';
}

}  // namespace

bool may_be_swept(std::string_view executable_name, const SweepTargets& targets) {
    return is_target_name(executable_name, targets) ||
           (!targets.application_folder.empty() && is_python_interpreter(executable_name));
}

bool is_swept(const SnapshotProcess& process, const ProcessOwner& self,
              const SweepTargets& targets) {
    if (process.owner != self) return false;
    if (is_target_name(process.description.name, targets)) return true;
    return !targets.application_folder.empty() &&
           is_backend_python_server(process.description, targets.application_folder);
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
