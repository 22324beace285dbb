#include "ombrel/tool_runner.h"

#include <algorithm>

#include <fmt/format.h>

#include "ombrel/discovery.h"
#include "ombrel/text.h"
#include "platform/ascii_case.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

namespace {

// The process's pair while it is waited for; none for token 0.
class Registration {
public:
    Registration(RunRegistry& registry, RunToken token, platform::ProcessId process)
        : registry_(registry), token_(token) {
        if (token_ != 0) registry_.add(token_, process);
    }
    ~Registration() {
        if (token_ != 0) registry_.remove_all(token_);
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    RunRegistry& registry_;
    RunToken token_;
};

}  // namespace

void RunRegistry::add(RunToken token, platform::ProcessId process) {
    std::lock_guard guard(lock_);
    runs_.emplace_back(token, process);
}

void RunRegistry::remove_all(RunToken token) {
    std::lock_guard guard(lock_);
    std::erase_if(runs_, [token](const auto& run) { return run.first == token; });
}

std::vector<platform::ProcessId> RunRegistry::processes_of(RunToken token) const {
    std::vector<platform::ProcessId> processes;
    std::lock_guard guard(lock_);
    for (const auto& [run_token, process] : runs_) {
        if (run_token == token) processes.push_back(process);
    }
    return processes;
}

RunRegistry& run_registry() {
    static RunRegistry registry;
    return registry;
}

std::expected<void, std::string> check_tool_file(const std::filesystem::path& program) {
    std::string name = platform::ascii_lowercase(platform::path_to_utf8(program.filename()));
    // Windows reads a name up to its stream (name:stream) and without its trailing dots and
    // spaces.
    name.resize(std::min(name.find(':'), name.size()));
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.ends_with(".bat") || name.ends_with(".cmd")) {
        return std::unexpected(fmt::format(
            "{} est un fichier de commandes (.bat, .cmd), que Windows lancerait par cmd.exe",
            path_text(program)));
    }
    return {};
}

std::expected<ToolRun, std::string> run_tool(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments,
                                             const std::filesystem::path& working_dir,
                                             RunToken token, RunRegistry& registry) {
    std::filesystem::path file = program;
    // Started as it is, a bare name would be looked for in the current folder first.
    if (!program.has_parent_path()) {
        auto found = find_on_search_path(platform::path_to_utf8(program));
        if (!found) {
            return std::unexpected(
                fmt::format("Lancement d'OMBREL impossible : {} est introuvable sur le PATH",
                            path_text(program)));
        }
        file = std::move(*found);
    }
    if (auto checked = check_tool_file(file); !checked) {
        return std::unexpected("Lancement d'OMBREL impossible : " + checked.error());
    }
    platform::ProcessOptions options;
    options.program = file;
    options.arguments = arguments;
    options.working_dir = working_dir;
    // The user's choice of engine for interactive use must not change the shell's runs.
    options.remove_environment = {"OMBREL_ENGINE"};
    options.output = platform::OutputMode::capture;
    auto process = platform::Process::start(options);
    if (!process) {
        return std::unexpected(fmt::format("Lancement d'OMBREL impossible : {}", process.error()));
    }

    auto output = [&] {
        const Registration registration(registry, token, process->id());
        return process->wait_with_output();
    }();
    if (!output) {
        return std::unexpected(fmt::format("Attente d'OMBREL impossible : {}", output.error()));
    }
    return ToolRun{decode_utf8_lossy(output->standard_output), output->exit_code,
                   decode_utf8_lossy(output->standard_error)};
}

}  // namespace ordovan::ombrel
