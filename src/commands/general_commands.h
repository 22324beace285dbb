// Services a browser page cannot give itself: text files anywhere the user may reach, the
// version, and starting the program again.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace ordovan::commands {

std::expected<std::string, std::string> read_text_file(std::string_view path);

// Creates or truncates the file; its folder must exist.
std::expected<void, std::string> write_text_file(std::string_view path, std::string_view content);

// Starts this program again with the same arguments, then ends this process with status 0
// at once: no close behaviour, no backend stop.
[[noreturn]] void relaunch_app(shell::Shell& shell, std::span<const std::string> arguments);

}  // namespace ordovan::commands
