#include "main/boot_trace.h"

#include <cstdio>
#include <memory>

#include <fmt/format.h>

#include "editions/edition.h"
#include "main/run_logs.h"
#include "platform/diagnostics.h"
#include "platform/files.h"

namespace ordovan::main {

namespace fs = std::filesystem;

std::string format_boot_line(std::uint64_t elapsed_ms, std::string_view step,
                             std::optional<std::uint64_t> took_ms) {
    if (took_ms) return fmt::format("[{:>7} ms] {} (took {} ms)", elapsed_ms, step, *took_ms);
    return fmt::format("[{:>7} ms] {}", elapsed_ms, step);
}

std::expected<fs::path, std::string> prepare_boot_log_path(std::string_view appdata_subdir) {
    auto folder = prepare_logs_folder(appdata_subdir);
    if (!folder) return std::unexpected(folder.error());
    return *folder / "boot.log";
}

BootTrace::BootTrace(fs::path file, Clock::time_point start)
    : file_(std::move(file)), start_(start) {}

// The log may be in the shared temporary folder: a link planted there is not followed.
void BootTrace::restart() const {
    if (!file_.empty()) platform::open_file_without_links(file_, true);
}

void BootTrace::step(std::string_view text, std::optional<std::uint64_t> took_ms) const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    const std::string line = format_boot_line(static_cast<std::uint64_t>(elapsed), text, took_ms);
    // One write of the whole line, so that it never mixes with another process's lines.
    const std::string record = line + "\r\n";
    if (!file_.empty()) {
        const std::scoped_lock lock(writing_);
        if (auto file = platform::open_file_without_links(file_, false)) {
            std::setvbuf(file.get(), nullptr, _IOFBF, record.size());
            std::fwrite(record.data(), 1, record.size(), file.get());
        }
    }
    platform::print_out("[BOOT] {}", line);
}

Clock::time_point process_start() {
    static const Clock::time_point start = Clock::now();
    return start;
}

const BootTrace& boot_log() {
    // A folder that cannot be used is told by the run's logs, which share it.
    static const BootTrace trace(
        prepare_boot_log_path(editions::current_edition().appdata_subdir).value_or(fs::path()),
        process_start());
    return trace;
}

void boot_trace(std::string_view step) {
    boot_log().step(step);
}

void boot_trace_took(std::string_view step, std::uint64_t took_ms) {
    boot_log().step(step, took_ms);
}

}  // namespace ordovan::main
