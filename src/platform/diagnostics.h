// Diagnostic lines on standard output and standard error, whole lines under one lock.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace ordovan::platform {

enum class Stream { output, error };

void write_line(Stream stream, std::string_view line);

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

private:
    friend void write_line(Stream stream, std::string_view line);
    void record(Stream stream, std::string_view line);

    std::vector<std::pair<Stream, std::string>> lines_;
    std::vector<std::string> of(Stream stream) const;
};

}  // namespace ordovan::platform
