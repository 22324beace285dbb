// Bytes read for a page, waiting for that page to fetch them once from an address of its own.
// The channel carries only the address; the bytes go through the web engine's loader, which
// moves large files many times faster than text through the channel.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ordovan::shell::page_api {

class FileHandoff {
public:
    using Clock = std::chrono::steady_clock;

    // Bytes nobody fetched within `keep_for` are dropped; at most `most_waiting` bytes wait
    // at once.
    explicit FileHandoff(Clock::duration keep_for = std::chrono::seconds(30),
                         std::size_t most_waiting = std::size_t{1} << 30);

    // An unguessable name for `bytes`, which only a page of `origin` can take; refused while
    // too many bytes wait already.
    std::expected<std::string, std::string> offer(std::string bytes, std::string origin);

    // The bytes of `name` for a page of `origin`, once; nothing for an unknown or expired
    // name or another origin (the bytes stay for their own page then).
    std::optional<std::string> take(std::string_view name, std::string_view origin);

private:
    struct Waiting {
        std::string bytes;
        std::string origin;
        Clock::time_point expires;
    };

    void drop_expired(Clock::time_point now);

    const Clock::duration keep_for_;
    const std::size_t most_waiting_;
    std::mutex mutex_;
    std::map<std::string, Waiting, std::less<>> waiting_;
    std::size_t waiting_bytes_ = 0;
};

}  // namespace ordovan::shell::page_api
