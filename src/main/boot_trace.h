// The boot trace: timed lines in boot.log, each echoed on standard output.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::main {

using Clock = std::chrono::steady_clock;

// "[{:>7} ms] {}" and, with a duration, "[{:>7} ms] {} (took {} ms)"; no line break.
std::string format_boot_line(std::uint64_t elapsed_ms, std::string_view step,
                             std::optional<std::uint64_t> took_ms = std::nullopt);

// boot.log in the run's logs folder (see run_logs.h), prepared; or why it cannot be used.
std::expected<std::filesystem::path, std::string> prepare_boot_log_path(
    std::string_view appdata_subdir);

// One trace file and the instant its times count from. Without a file, the lines are only
// echoed.
class BootTrace {
public:
    BootTrace(std::filesystem::path file, Clock::time_point start);

    // Empties the file; failures are ignored.
    void restart() const;
    // Appends one whole line (CR LF) and echoes it with "[BOOT] "; write errors are ignored.
    void step(std::string_view text, std::optional<std::uint64_t> took_ms = std::nullopt) const;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    Clock::time_point start_;
    // Each step opens the file anew; the lines of the process's threads are appended in turn.
    mutable std::mutex writing_;
};

// The instant this process started, fixed on the first call.
Clock::time_point process_start();

// This run's trace, in boot.log of the current edition's folder; created on first use.
const BootTrace& boot_log();

void boot_trace(std::string_view step);
void boot_trace_took(std::string_view step, std::uint64_t took_ms);

}  // namespace ordovan::main
