// The one way the shell runs the OMBREL tool, and the registry of the tool processes that
// runs with a token have in flight, through which a run can be interrupted.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"

namespace ordovan::ombrel {

// Chosen by the page; 0 means no token, and is never registered.
using RunToken = std::uint64_t;

// Pairs (token, process id) of the tool processes being waited for. The lock is held only to
// add, remove or collect pairs, never while a process is waited for or ended.
class RunRegistry {
public:
    void add(RunToken token, platform::ProcessId process);
    // Every pair of the token: two runs that share a token share their entries.
    void remove_all(RunToken token);
    // The processes of the token, in the order they were added.
    std::vector<platform::ProcessId> processes_of(RunToken token) const;

private:
    mutable std::mutex lock_;
    std::vector<std::pair<RunToken, platform::ProcessId>> runs_;
};

// The shell's registry, for the whole process.
RunRegistry& run_registry();

struct ToolRun {
    std::string standard_output;  // decoded as UTF-8, invalid sequences replaced
    int exit_code = 0;
    std::string standard_error;  // likewise
};

// Refuses a file that Windows would not start as a program of its own: a .bat or .cmd file
// goes through cmd.exe, whose reading of a command line is not a program's (a quote in an
// argument may end the command and start another). The refusal's text otherwise.
std::expected<void, std::string> check_tool_file(const std::filesystem::path& program);

// Runs the tool to its end, without a time limit, in `working_dir`, with the shell's
// environment less OMBREL_ENGINE, both streams captured. A bare name is the file of that name
// on the search path (find_on_search_path). With a token other than 0 the process is
// registered while it is waited for. Fails with "Lancement d'OMBREL impossible : ..." or
// "Attente d'OMBREL impossible : ...".
std::expected<ToolRun, std::string> run_tool(const std::filesystem::path& program,
                                             const std::vector<std::string>& arguments,
                                             const std::filesystem::path& working_dir,
                                             RunToken token,
                                             RunRegistry& registry = run_registry());

}  // namespace ordovan::ombrel
