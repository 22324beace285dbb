// What the demo backend is asked to do: its command line and the test switches of its environment.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ordovan::demo {

inline constexpr int default_port = 8001;

struct CommandLine {
    bool help = false;
    int port = default_port;  // 0 lets the system pick a free port
};

// How /api/ready answers, so that the shell's waiting can be tested against every kind of peer.
struct ReadySwitches {
    std::chrono::milliseconds delay{0};
    bool never = false;
    bool as_string = false;
    std::optional<int> status;
};

struct Settings {
    // Nothing (or an empty value) means every local API request is refused.
    std::optional<std::string> token;
    std::string edition;
    std::string network_mode;
    ReadySwitches ready;
    std::optional<int> exit_at_start;
    // Ends the backend by itself, with `exit_code`, this long after it starts listening.
    std::optional<std::chrono::milliseconds> exit_after;
    int exit_code = 7;
    // Prints the token on both streams at start, for the tests of what keeps it hidden.
    bool print_token = false;
    bool ignore_shutdown = false;
    std::optional<int> ombrel_status;
    // Replaces the two demo clients waiting for authorisation.
    std::optional<std::vector<std::string>> pending_clients;
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args);

// The switches' values, or the text saying which one is wrong.
std::expected<Settings, std::string> read_settings(const EnvironmentLookup& lookup);

std::optional<std::string> process_environment(std::string_view name);

std::string help_text(std::string_view program_name);

}  // namespace ordovan::demo
