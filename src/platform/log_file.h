// A log file written by a thread of its own: each line stamped with the local date and time,
// the file rotated by size. Adding a line never waits for the disk, and the file holds whole
// lines only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace ordovan::platform {

struct LogLimits {
    // A file that the next lines would take past this size becomes ".1" first (".1" becomes
    // ".2", and so on); a single larger line still goes whole into a fresh file.
    std::uint64_t rotate_at = std::uint64_t{1} << 20;
    // Old files kept: ".1", the newest, to ".<old_files>".
    int old_files = 4;
    // Bytes of lines waiting for the writer; past this, lines are dropped and counted.
    std::size_t waiting_bytes = std::size_t{1} << 20;
};

// The file, found once on the writer's thread before the first write. Nothing means the lines
// are not written; the callee says why.
using LogLocation = std::function<std::optional<std::filesystem::path>()>;

// What the callers and the writer share.
struct LogFileState;

class LogFile {
public:
    explicit LogFile(LogLocation locate, LogLimits limits = {});
    // Writes what waits, then stops.
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Queues the line, stamped now, from any thread. It is written as one line of the file,
    // its control characters escaped (see printable_line.h). When too much waits, the line is
    // dropped; once the queue has drained, one line says how many were. Lines that the file
    // could not take (a full disk) are lost whole, and the next line written says how many.
    void add(std::string_view line);

    // Waits, at most `bound`, until the lines added before the call are written (or failed to
    // be); whether they were.
    bool flush(std::chrono::milliseconds bound);

private:
    std::shared_ptr<LogFileState> state_;
    std::thread writer_;
};

// Lets every log file write what waits, for at most a second in all: at the process's end.
void finish_log_files();

}  // namespace ordovan::platform
