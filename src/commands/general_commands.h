// Services a browser page cannot give itself: text files anywhere the user may reach, the
// version, and starting the program again.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "shell/shell.h"

namespace ordovan::commands {

std::expected<std::string, std::string> read_text_file(std::string_view path);

// Creates or truncates the file; its folder must exist.
std::expected<void, std::string> write_text_file(std::string_view path, std::string_view content);

// Stops the backend, then ends this process with status 0 (no close behaviour); the program
// starts again with the same arguments once this run's page data is written and its
// instance released, so that the new run starts its own backend and owns the instance.
void relaunch_app(shell::Shell& shell, std::span<const std::string> arguments,
                  const RunEnding& ending);

}  // namespace ordovan::commands
