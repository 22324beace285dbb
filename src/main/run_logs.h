// This run's logs beside boot.log: ordovan.log, a copy of every diagnostic line the shell
// prints, and backend.log, the backend's output. Each has a writer thread of its own, which
// also prepares the folder and opens the file, so that none of it slows the start.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ordovan::main {

// <local user data folder, else the temporary folder>/<appdata_subdir>/logs, owner-only; or
// why it cannot be used.
std::expected<std::filesystem::path, std::string> prepare_logs_folder(
    std::string_view appdata_subdir);

// From now on every line the shell prints also goes to ordovan.log. Called once, first thing;
// until then log_backend_line does nothing.
void start_run_logs(std::string_view appdata_subdir);

// Neither the shell's streams nor ordovan.log show this text (the security token) from now on.
void hide_in_logs(std::string secret);

// A line of the backend's output, for backend.log; the caller has hidden the token.
void log_backend_line(std::string_view line);

}  // namespace ordovan::main
