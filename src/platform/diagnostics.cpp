#include "platform/diagnostics.h"

#include <cstdio>
#include <mutex>

#include "platform/printable_line.h"
#include "platform/secret_mask.h"

namespace ordovan::platform {

namespace {

std::mutex lines_lock;
CapturedLines* capture = nullptr;
std::function<void(std::string_view)> line_copy;
std::vector<std::string> hidden_texts;

// Under lines_lock: the line as it leaves the process.
std::string shown(std::string_view line) {
    return printable_line(hide_secrets(line, hidden_texts));
}

// Under lines_lock.
void print(Stream stream, std::string_view line) {
    if (capture != nullptr) {
        capture->record(stream, line);
        return;
    }
    std::FILE* file = stream == Stream::output ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

}  // namespace

void write_line(Stream stream, std::string_view line) {
    std::scoped_lock lock(lines_lock);
    const std::string text = shown(line);
    print(stream, text);
    if (line_copy) line_copy(text);
}

void relay_line(Stream stream, std::string_view line) {
    std::scoped_lock lock(lines_lock);
    print(stream, shown(line));
}

void copy_lines_to(std::function<void(std::string_view line)> copy) {
    std::scoped_lock lock(lines_lock);
    line_copy = std::move(copy);
}

void copy_line(std::string_view line) {
    std::scoped_lock lock(lines_lock);
    if (line_copy) line_copy(shown(line));
}

void hide_in_lines(std::string text) {
    std::scoped_lock lock(lines_lock);
    hidden_texts.push_back(std::move(text));
}

std::string line_excerpt(std::string_view text, std::size_t most) {
    std::string masked;
    {
        std::scoped_lock lock(lines_lock);
        masked = hide_secrets(text, hidden_texts);
    }
    if (masked.size() <= most) return masked;
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(masked[end]) & 0xC0) == 0x80)
        --end;
    return masked.substr(0, end) + "…";
}

CapturedLines::CapturedLines() {
    std::scoped_lock lock(lines_lock);
    capture = this;
}

CapturedLines::~CapturedLines() {
    std::scoped_lock lock(lines_lock);
    capture = nullptr;
}

void CapturedLines::record(Stream stream, std::string_view line) {
    lines_.emplace_back(stream, std::string(line));
}

std::vector<std::string> CapturedLines::of(Stream stream) const {
    std::scoped_lock lock(lines_lock);
    std::vector<std::string> selected;
    for (const auto& [from, line] : lines_) {
        if (from == stream) selected.push_back(line);
    }
    return selected;
}

std::vector<std::string> CapturedLines::output() const {
    return of(Stream::output);
}
std::vector<std::string> CapturedLines::error() const {
    return of(Stream::error);
}

}  // namespace ordovan::platform
