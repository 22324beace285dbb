#include "shell/page_api/file_handoff.h"

#include <fmt/format.h>

#include "platform/random.h"

namespace ordovan::shell::page_api {

namespace {

// 43 characters of a 64-character alphabet: 258 random bits.
constexpr std::size_t name_length = 43;

}  // namespace

FileHandoff::FileHandoff(Clock::duration keep_for, std::size_t most_waiting)
    : keep_for_(keep_for), most_waiting_(most_waiting) {}

std::expected<std::string, std::string> FileHandoff::offer(std::string bytes, std::string origin) {
    auto name = platform::random_text(name_length);
    if (!name) return std::unexpected(name.error());
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    drop_expired(now);
    if (bytes.size() > most_waiting_ - waiting_bytes_) {
        return std::unexpected(fmt::format(
            "{} bytes read earlier are still waiting to be fetched", waiting_bytes_));
    }
    waiting_bytes_ += bytes.size();
    waiting_.emplace(*name, Waiting{std::move(bytes), std::move(origin), now + keep_for_});
    return name;
}

std::optional<std::string> FileHandoff::take(std::string_view name, std::string_view origin) {
    std::lock_guard lock(mutex_);
    drop_expired(Clock::now());
    const auto found = waiting_.find(name);
    if (found == waiting_.end() || found->second.origin != origin) return std::nullopt;
    std::string bytes = std::move(found->second.bytes);
    waiting_.erase(found);
    waiting_bytes_ -= bytes.size();
    return bytes;
}

void FileHandoff::drop_expired(Clock::time_point now) {
    std::erase_if(waiting_, [&](const auto& entry) {
        if (entry.second.expires > now) return false;
        waiting_bytes_ -= entry.second.bytes.size();
        return true;
    });
}

}  // namespace ordovan::shell::page_api
