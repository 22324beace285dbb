// Diagnostic lines on standard output and standard error, whole lines under one lock. Every
// line leaves the process as one printable line (see printable_line.h), with the hidden texts
// masked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/standard_stream.h"

namespace ordovan::platform {

// Writes the line and hands a copy of it to the log (see copy_lines_to).
void write_line(Stream stream, std::string_view line);

// A line of another program passed through: written like the shell's own, but not copied to
// the shell's log, which holds the shell's lines only.
void relay_line(Stream stream, std::string_view line);

// From now on every line written here is also handed to `copy` (the shell's log), in the order
// the lines are written. `copy` is called under the lines' lock and must not write lines.
void copy_lines_to(std::function<void(std::string_view line)> copy);

// A line someone else has printed (Qt's own messages): only copied.
void copy_line(std::string_view line);

// From now on this text (the security token) is masked in every line written, passed through
// or copied here.
void hide_in_lines(std::string text);

// The start of a text for a line (an address may be megabytes long): at most `most` bytes, cut
// between characters and marked "…", the hidden texts masked before the cut so that none is
// left in part.
std::string line_excerpt(std::string_view text, std::size_t most = 200);

template <typename... Args>
void print_out(fmt::format_string<Args...> format, Args&&... args) {
    write_line(Stream::output, fmt::format(format, std::forward<Args>(args)...));
}

template <typename... Args>
void print_err(fmt::format_string<Args...> format, Args&&... args) {
    write_line(Stream::error, fmt::format(format, std::forward<Args>(args)...));
}

// While one exists, lines go to it instead of the process's streams. For tests.
class CapturedLines {
public:
    CapturedLines();
    ~CapturedLines();
    CapturedLines(const CapturedLines&) = delete;
    CapturedLines& operator=(const CapturedLines&) = delete;

    std::vector<std::string> output() const;
    std::vector<std::string> error() const;

    // Called by the helper, under its lock, for each line written meanwhile.
    void record(Stream stream, std::string_view line);

private:
    std::vector<std::pair<Stream, std::string>> lines_;
    std::vector<std::string> of(Stream stream) const;
};

}  // namespace ordovan::platform
