/*
 * Keeps one count, held_, of bytes being read or waiting: reserve adds a file's size before the
 * read, offer replaces it with the real byte count, and take or a drop subtracts that. Offered
 * bytes wait under a random name until admit marks them for their document and take moves them
 * out; otherwise the document's end or the timer thread drops them. One mutex guards the count,
 * the map and the live documents.
 */
#include "shell/file_handoff.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "platform/random.h"

namespace ordovan::shell {

namespace {

// 43 characters of a 64-character alphabet: 258 random bits.
constexpr std::size_t name_length = 43;

}  // namespace

FileHandoff::Reservation::Reservation(Reservation&& other) noexcept
    : handoff_(std::exchange(other.handoff_, nullptr)), size_(other.size_) {}

FileHandoff::Reservation& FileHandoff::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        // Room already held goes back first; overwriting handoff_ would leave it counted for good.
        release();
        handoff_ = std::exchange(other.handoff_, nullptr);
        size_ = other.size_;
    }
    return *this;
}

FileHandoff::Reservation::~Reservation() {
    release();
}

void FileHandoff::Reservation::release() {
    // Cleared before the call, so a moved-from or spent reservation gives nothing back.
    if (handoff_ != nullptr) std::exchange(handoff_, nullptr)->give_back(size_);
}

FileHandoff::FileHandoff(Clock::duration keep_for, std::uint64_t most_held)
    : keep_for_(keep_for),
      most_held_(most_held),
      expiry_([this](std::stop_token stop) { expire_on_time(std::move(stop)); }) {}

FileHandoff::~FileHandoff() = default;

DocumentId FileHandoff::document_started() {
    std::lock_guard lock(mutex_);
    // Ids start at 1, so an owner left at the default 0 is never live.
    live_documents_.insert(++last_document_);
    return last_document_;
}

void FileHandoff::document_ended(DocumentId document) {
    std::lock_guard lock(mutex_);
    // Erased under the same lock as the drops, so a read finishing later is refused by offer.
    live_documents_.erase(document);
    for (auto entry = waiting_.begin(); entry != waiting_.end();) {
        const auto next = std::next(entry);
        if (entry->second.owner.document == document) drop(entry);
        entry = next;
    }
}

std::expected<FileHandoff::Reservation, std::string> FileHandoff::reserve(std::uint64_t size) {
    std::lock_guard lock(mutex_);
    // Subtracting keeps a huge size from wrapping the sum. With a limit of 100 and 90 held, 10
    // fits and 11 is refused.
    if (size > most_held_ - held_) {
        return std::unexpected(fmt::format(
            "{} bytes read earlier are still being read or waiting to be fetched; {} more would "
            "pass the limit of {} bytes",
            held_, size, most_held_));
    }
    held_ += size;
    return Reservation(this, size);
}

std::expected<std::string, std::string> FileHandoff::offer(Reservation reservation,
                                                           std::string bytes, HandoffOwner owner) {
    auto name = platform::random_text(name_length);
    if (!name) return std::unexpected(name.error());
    std::lock_guard lock(mutex_);
    // On this return the reservation still owns its room; its destructor gives it back once the
    // lock is released.
    if (!live_documents_.contains(owner.document)) {
        return std::unexpected("the page that asked has gone");
    }
    // The reservation's room passes to the bytes; what the read did not use is given back.
    held_ = held_ - reservation.size() + bytes.size();
    reservation.handoff_ = nullptr;
    const auto expires = Clock::now() + keep_for_;
    waiting_.emplace(*name, Waiting{std::move(bytes), std::move(owner), expires});
    changed_.notify_all();
    return name;
}

bool FileHandoff::admit(std::string_view name, DocumentId fetching) {
    std::lock_guard lock(mutex_);
    const auto found = waiting_.find(name);
    if (found == waiting_.end() || found->second.owner.document != fetching) return false;
    found->second.admitted = true;
    return true;
}

std::optional<std::string> FileHandoff::take(std::string_view name, std::string_view origin) {
    std::lock_guard lock(mutex_);
    const auto found = waiting_.find(name);
    // Expiry is checked here too, since the timer may not have run yet.
    if (found == waiting_.end() || !found->second.admitted ||
        found->second.owner.origin != origin || found->second.expires <= Clock::now()) {
        return std::nullopt;
    }
    // Counted before the move, which leaves the string's size unspecified.
    held_ -= found->second.bytes.size();
    std::string bytes = std::move(found->second.bytes);
    waiting_.erase(found);
    return bytes;
}

std::uint64_t FileHandoff::held() const {
    std::lock_guard lock(mutex_);
    return held_;
}

// Takes the mutex itself, so a reservation still holding room must not be released under it.
void FileHandoff::give_back(std::uint64_t size) {
    std::lock_guard lock(mutex_);
    held_ -= size;
}

void FileHandoff::drop(std::map<std::string, Waiting, std::less<>>::iterator entry) {
    held_ -= entry->second.bytes.size();
    waiting_.erase(entry);
}

void FileHandoff::drop_expired(Clock::time_point now) {
    for (auto entry = waiting_.begin(); entry != waiting_.end();) {
        const auto next = std::next(entry);
        if (entry->second.expires <= now) drop(entry);
        entry = next;
    }
}

// Drops what has expired, then sleeps until the soonest expiry, or until an offer when nothing
// waits. A new offer need not cut a timed sleep short: keep_for_ is the same for all, so it cannot
// expire before earlier ones.
void FileHandoff::expire_on_time(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        drop_expired(Clock::now());
        const auto soonest = std::ranges::min_element(
            waiting_, {}, [](const auto& entry) { return entry.second.expires; });
        if (soonest == waiting_.end()) {
            changed_.wait(lock, stop, [this] { return !waiting_.empty(); });
        } else {
            changed_.wait_until(lock, stop, soonest->second.expires, [] { return false; });
        }
    }
}

}  // namespace ordovan::shell
