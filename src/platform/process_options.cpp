#include "platform/process_options.h"

namespace ordovan::platform {

bool has_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

std::expected<void, std::string> check_arguments_and_environment(const ProcessOptions& options) {
    for (const auto& argument : options.arguments) {
        if (has_nul(argument)) return std::unexpected("an argument holds a NUL");
    }
    auto bad_name = [](std::string_view name) {
        return name.empty() || name.find('=') != std::string_view::npos || has_nul(name);
    };
    for (const auto& [name, value] : options.set_environment) {
        if (bad_name(name) || has_nul(value)) {
            return std::unexpected("invalid environment variable \"" + name + "\"");
        }
    }
    for (const auto& name : options.remove_environment) {
        if (bad_name(name)) return std::unexpected("invalid environment variable \"" + name + "\"");
    }
    return {};
}

std::expected<void, std::string> check_output_handler(const ProcessOptions& options) {
    if (options.output == OutputMode::stream && !options.on_output_line) {
        return std::unexpected("no handler for the output lines");
    }
    return {};
}

}  // namespace ordovan::platform
