#include "platform/log_file.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/links.h"
#include "platform/local_time.h"
#include "platform/paths.h"
#include "platform/printable_line.h"

namespace ordovan::platform {

namespace fs = std::filesystem;
using std::chrono::system_clock;

namespace {

struct LogEntry {
    system_clock::time_point time;
    std::string text;
};

// How long the process's end may wait for its logs.
constexpr std::chrono::milliseconds finish_bound{1000};

}  // namespace

struct LogFileState {
    explicit LogFileState(LogLimits limits) : limits(limits) {}

    const LogLimits limits;
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable done;
    std::deque<LogEntry> queue;
    std::size_t queued_bytes = 0;
    std::size_t dropped = 0;
    // Lines accepted so far, and how many of them the writer has dealt with.
    std::uint64_t accepted = 0;
    std::uint64_t handled = 0;
    bool stopping = false;

    bool flush(std::chrono::steady_clock::time_point until) {
        std::unique_lock guard(lock);
        const std::uint64_t target = accepted;
        return done.wait_until(guard, until, [&] { return handled >= target; });
    }
};

namespace {

// The log files alive in the process, for its end.
struct LiveLogs {
    std::mutex lock;
    std::vector<std::weak_ptr<LogFileState>> states;
};

LiveLogs& live_logs() {
    static LiveLogs* const logs = new LiveLogs();  // never destroyed: used up to the very end
    return *logs;
}

// A stamped line of the log and how many of the shell's lines it stands for.
struct Record {
    std::string text;
    std::size_t lines;
};

Record stamped(system_clock::time_point time, std::string_view text, std::size_t lines = 1) {
    return {fmt::format("{} {}\n", local_time_text(time), printable_line(text)), lines};
}

// The writer's side: the open file, its size, and its rotation. Used by the writer's thread only.
class LogWriter {
public:
    LogWriter(LogLocation locate, const LogLimits& limits)
        : locate_(std::move(locate)), limits_(limits) {}

    void write(std::span<const LogEntry> entries, std::size_t dropped) {
        const auto now = system_clock::now();
        std::vector<Record> records;
        if (const std::size_t lost = std::exchange(lost_, 0); lost > 0) {
            records.push_back(stamped(
                now,
                fmt::format("[Log] {} lignes perdues : le fichier ne pouvait pas être écrit", lost),
                lost));
        }
        for (const LogEntry& entry : entries)
            records.push_back(stamped(entry.time, entry.text));
        if (dropped > 0) {
            records.push_back(stamped(
                now, fmt::format("[Log] {} lignes perdues : l'écriture ne suivait pas", dropped),
                dropped));
        }
        (void)ready();
        // Records [first, next) wait in `pending`.
        std::string pending;
        std::size_t first = 0;
        auto put_pending = [&](std::size_t next) {
            const std::size_t written = put(pending);
            if (written < next - first) {
                for (std::size_t index = first + written; index < records.size(); ++index)
                    lost_ += records[index].lines;
                return false;
            }
            pending.clear();
            first = next;
            return true;
        };
        for (std::size_t next = 0; next < records.size(); ++next) {
            const std::string& record = records[next].text;
            if (size_ + pending.size() > 0 &&
                size_ + pending.size() + record.size() > limits_.rotate_at) {
                if (!put_pending(next)) return;
                rotate();
            }
            pending += record;
        }
        (void)put_pending(records.size());
    }

private:
    bool ready() {
        if (file_) return true;
        if (!located_) {
            path_ = locate_();
            located_ = true;
        }
        if (!path_) return false;
        errno = 0;
        file_ = open_file_without_links(*path_, false);
        if (!file_) {
            failed(open_error_text(*path_));
            return false;
        }
        // Whole batches in one write each, so that no line is split between two writes.
        std::setvbuf(file_.get(), nullptr, _IONBF, 0);
        std::error_code error;
        const auto size = fs::file_size(*path_, error);
        size_ = error ? 0 : size;
        return true;
    }

    // Writes the lines; how many went whole.
    std::size_t put(std::string_view lines) {
        if (lines.empty() || !ready()) return 0;
        // The part of a line that could not be cut off is ended before anything else.
        if (unended_line_) {
            if (write_whole_lines("\n") == 0) return 0;
            unended_line_ = false;
        }
        const std::size_t went = write_whole_lines(lines);
        return static_cast<std::size_t>(std::ranges::count(lines.substr(0, went), '\n'));
    }

    // The length of the bytes that went, in whole lines. A write that fails part-way (a full
    // disk) is cut back to its last whole line, so that the next lines never run on from a part
    // of one.
    std::size_t write_whole_lines(std::string_view bytes) {
        errno = 0;
        const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), file_.get());
        if (written == bytes.size()) {
            size_ += written;
            told_failure_ = false;
            return written;
        }
        const int error = errno;
        file_.reset();
        const auto last_end = bytes.substr(0, written).rfind('\n');
        const std::size_t whole = last_end == std::string_view::npos ? 0 : last_end + 1;
        if (written > whole) cut_off(written - whole);
        size_ += whole;
        failed(std::generic_category().message(error));
        return whole;
    }

    // Removes the last bytes of the file: the part of a line that a failed write left.
    void cut_off(std::uintmax_t part) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(*path_, error);
        if (!error && size >= part && !is_link(*path_)) {
            fs::resize_file(*path_, size - part, error);
            if (!error) return;
        }
        unended_line_ = true;
    }

    fs::path numbered(int number) const {
        fs::path name = *path_;
        name += "." + std::to_string(number);
        return name;
    }

    // The file becomes ".1" and the oldest goes; a fresh file follows. Renames that fail leave
    // the files as they are: the log goes on in the same file.
    void rotate() {
        file_.reset();
        std::error_code ignored;
        if (limits_.old_files < 1) {
            fs::remove(*path_, ignored);
        } else {
            fs::remove(numbered(limits_.old_files), ignored);
            for (int number = limits_.old_files - 1; number >= 1; --number) {
                fs::rename(numbered(number), numbered(number + 1), ignored);
            }
            fs::rename(*path_, numbered(1), ignored);
        }
        (void)ready();
    }

    // One line per run of failures: the shell goes on, the lines meanwhile are lost, and counted.
    void failed(const std::string& error) {
        if (std::exchange(told_failure_, true)) return;
        print_err("[Log] Écriture impossible dans {} : {}", path_to_utf8(*path_), error);
    }

    LogLocation locate_;
    const LogLimits limits_;
    bool located_ = false;
    std::optional<fs::path> path_;
    File file_;
    std::uint64_t size_ = 0;
    bool told_failure_ = false;
    // The file ends with a part of a line.
    bool unended_line_ = false;
    // Lines not written since the last line that says how many were not.
    std::size_t lost_ = 0;
};

void write_until_stopped(LogFileState& state, LogWriter& writer) {
    std::unique_lock guard(state.lock);
    while (true) {
        state.work.wait(
            guard, [&] { return state.stopping || !state.queue.empty() || state.dropped > 0; });
        if (state.queue.empty() && state.dropped == 0) return;
        const std::vector<LogEntry> batch(std::make_move_iterator(state.queue.begin()),
                                          std::make_move_iterator(state.queue.end()));
        state.queue.clear();
        state.queued_bytes = 0;
        const std::size_t dropped = std::exchange(state.dropped, 0);
        const std::uint64_t taken = state.accepted;
        guard.unlock();
        writer.write(batch, dropped);
        guard.lock();
        state.handled = taken;
        state.done.notify_all();
    }
}

}  // namespace

LogFile::LogFile(LogLocation locate, LogLimits limits)
    : state_(std::make_shared<LogFileState>(limits)) {
    writer_ = std::thread([state = state_, locate = std::move(locate)]() mutable {
        LogWriter writer(std::move(locate), state->limits);
        write_until_stopped(*state, writer);
    });
    LiveLogs& live = live_logs();
    std::scoped_lock guard(live.lock);
    std::erase_if(live.states, [](const auto& state) { return state.expired(); });
    live.states.push_back(state_);
}

LogFile::~LogFile() {
    {
        std::scoped_lock guard(state_->lock);
        state_->stopping = true;
    }
    state_->work.notify_one();
    writer_.join();
}

void LogFile::add(std::string_view line) {
    const auto now = system_clock::now();
    {
        std::scoped_lock guard(state_->lock);
        if (state_->queued_bytes + line.size() > state_->limits.waiting_bytes) {
            ++state_->dropped;
            return;
        }
        state_->queue.push_back({now, std::string(line)});
        state_->queued_bytes += line.size();
        ++state_->accepted;
    }
    state_->work.notify_one();
}

bool LogFile::flush(std::chrono::milliseconds bound) {
    return state_->flush(std::chrono::steady_clock::now() + bound);
}

void finish_log_files() {
    const auto until = std::chrono::steady_clock::now() + finish_bound;
    LiveLogs& live = live_logs();
    std::scoped_lock guard(live.lock);
    for (const auto& weak : live.states) {
        if (auto state = weak.lock()) (void)state->flush(until);
    }
}

}  // namespace ordovan::platform
