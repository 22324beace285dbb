#include "shell/page_api/file_handoff.h"

#include "commands/security_token.h"

namespace ordovan::shell::page_api {

namespace {

// 43 characters of a 64-character alphabet: 258 random bits.
constexpr std::size_t name_length = 43;

}  // namespace

FileHandoff::FileHandoff(Clock::duration keep_for) : keep_for_(keep_for) {}

std::expected<std::string, std::string> FileHandoff::offer(std::string bytes, std::string origin) {
    auto name = commands::random_token_text(name_length);
    if (!name) return std::unexpected(name.error());
    const auto now = Clock::now();
    std::lock_guard lock(mutex_);
    drop_expired(now);
    waiting_.insert_or_assign(*name, Waiting{std::move(bytes), std::move(origin), now + keep_for_});
    return name;
}

std::optional<std::string> FileHandoff::take(std::string_view name, std::string_view origin) {
    std::lock_guard lock(mutex_);
    drop_expired(Clock::now());
    const auto found = waiting_.find(name);
    if (found == waiting_.end() || found->second.origin != origin) return std::nullopt;
    std::string bytes = std::move(found->second.bytes);
    waiting_.erase(found);
    return bytes;
}

void FileHandoff::drop_expired(Clock::time_point now) {
    std::erase_if(waiting_, [now](const auto& entry) { return entry.second.expires <= now; });
}

}  // namespace ordovan::shell::page_api
