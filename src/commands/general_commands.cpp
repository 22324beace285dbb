#include "commands/general_commands.h"

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace ordovan::commands {

using platform::print_out;

std::expected<std::string, std::string> read_text_file(std::string_view path) {
    print_out("[Command] read_text_file: {}", path);
    auto text =
        platform::read_regular_utf8_file(platform::path_from_utf8(path), platform::page_read_limit);
    if (!text) {
        print_out("  ❌ Error reading file: {}", text.error());
        return std::unexpected(fmt::format("Failed to read file: {}", text.error()));
    }
    print_out("  ✅ File read: {} bytes", text->size());
    return text;
}

std::expected<void, std::string> write_text_file(std::string_view path, std::string_view content) {
    print_out("[Command] write_text_file: {} ({} bytes)", path, content.size());
    // The user's own file is written in place, as an editor would: its links and rights stay.
    if (auto written = platform::write_file_in_place(platform::path_from_utf8(path), content);
        !written) {
        print_out("  ❌ Error writing file: {}", written.error());
        return std::unexpected(fmt::format("Failed to write file: {}", written.error()));
    }
    print_out("  ✅ File written successfully");
    return {};
}

void relaunch_app(shell::Shell& shell, std::span<const std::string> arguments,
                  const RunEnding& ending) {
    print_out("[Command] relaunch_app");
    if (ending.stop_backend) ending.stop_backend();
    // The callback owns copies of all it needs, since the span and the ending need not exist when
    // it runs.
    shell.exit(0, [program = platform::executable_path(),
                   arguments = std::vector<std::string>(arguments.begin(), arguments.end()),
                   release = ending.release_instance] {
        // Released before the start, or the new process could find the instance still taken.
        if (release) release();
        // The new shell outlives this one.
        if (program) {
            (void)platform::Process::start(
                {.program = *program, .arguments = arguments, .ends_with_shell = false});
        }
    });
}

}  // namespace ordovan::commands
