#include "commands/general_commands.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace ordovan::commands {

using platform::print_out;

std::expected<std::string, std::string> read_text_file(std::string_view path) {
    print_out("[Command] read_text_file: {}", path);
    auto text = platform::read_utf8_file(platform::path_from_utf8(path));
    if (!text) {
        print_out("  ❌ Error reading file: {}", text.error());
        return std::unexpected(fmt::format("Failed to read file: {}", text.error()));
    }
    print_out("  ✅ File read: {} bytes", text->size());
    return text;
}

namespace {

// The user's own file is written in place, as an editor would: its links and rights stay.
std::expected<void, std::string> write_in_place(const std::filesystem::path& path,
                                                std::string_view content) {
    errno = 0;
#ifdef _WIN32
    std::FILE* raw = _wfopen(path.c_str(), L"wb");
#else
    std::FILE* raw = std::fopen(path.c_str(), "wb");
#endif
    if (raw == nullptr) return std::unexpected(std::generic_category().message(errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, &std::fclose);
    if (std::fwrite(content.data(), 1, content.size(), file.get()) != content.size() ||
        std::fflush(file.get()) != 0) {
        return std::unexpected(std::generic_category().message(errno));
    }
    if (std::fclose(file.release()) != 0) {
        return std::unexpected(std::generic_category().message(errno));
    }
    return {};
}

}  // namespace

std::expected<void, std::string> write_text_file(std::string_view path, std::string_view content) {
    print_out("[Command] write_text_file: {} ({} bytes)", path, content.size());
    if (auto written = write_in_place(platform::path_from_utf8(path), content); !written) {
        print_out("  ❌ Error writing file: {}", written.error());
        return std::unexpected(fmt::format("Failed to write file: {}", written.error()));
    }
    print_out("  ✅ File written successfully");
    return {};
}

void relaunch_app(shell::Shell& shell, std::span<const std::string> arguments) {
    print_out("[Command] relaunch_app");
    if (auto program = platform::executable_path()) {
        (void)platform::Process::start(
            {.program = *program, .arguments = {arguments.begin(), arguments.end()}});
    }
    shell.exit(0);
}

}  // namespace ordovan::commands
