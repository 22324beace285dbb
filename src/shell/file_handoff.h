// Bytes read for a page, waiting for that page to fetch them once from an address of its own.
// The channel carries only the address; the bytes go through the web engine's loader, which
// moves large files many times faster than text through the channel.
//
// Every read is bounded before it starts: room for the file's size is reserved against one
// total of bytes being read and bytes waiting. An address is the document's that asked (a
// document lives in one window; the next page in that window is another document), and only a
// fetch that document makes, from its origin, gets the bytes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace ordovan::shell {

// One document shown in one window, for the life of the process.
using DocumentId = std::uint64_t;

// Who asked for the bytes.
struct HandoffOwner {
    DocumentId document = 0;
    std::string origin;  // "scheme://host:port"
};

class FileHandoff {
public:
    using Clock = std::chrono::steady_clock;

    // Room held for one read until its bytes are offered, or given back when it ends.
    class Reservation {
    public:
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        ~Reservation();

        std::uint64_t size() const { return size_; }

    private:
        friend class FileHandoff;
        Reservation(FileHandoff* handoff, std::uint64_t size) : handoff_(handoff), size_(size) {}
        void release();

        FileHandoff* handoff_;
        std::uint64_t size_;
    };

    // Bytes nobody fetched within `keep_for` are dropped, by a timer of the object's own; at
    // most `most_held` bytes are being read or wait at once.
    explicit FileHandoff(Clock::duration keep_for = std::chrono::seconds(30),
                         std::uint64_t most_held = std::uint64_t{512} << 20);
    ~FileHandoff();
    FileHandoff(const FileHandoff&) = delete;
    FileHandoff& operator=(const FileHandoff&) = delete;

    // A document begins in a window; its id is never given again.
    DocumentId document_started();
    // The document has gone (another page in its window, or the window closed): its bytes are
    // dropped, and reads still running for it are not offered.
    void document_ended(DocumentId document);

    // Room for a read of `size` bytes, or why there is none; asked before a byte is read.
    std::expected<Reservation, std::string> reserve(std::uint64_t size);

    // An unguessable name for `bytes` (at most the reservation's size), which only `owner` can
    // fetch; refused when the owner's document has gone.
    std::expected<std::string, std::string> offer(Reservation reservation, std::string bytes,
                                                  HandoffOwner owner);

    // Whether the document fetching `name` is the one the bytes wait for; when it is, the bytes
    // may be taken. Asked for every fetch by the window's own request watcher.
    bool admit(std::string_view name, DocumentId fetching);

    // The bytes of an admitted `name` for a fetch from `origin`, once; nothing for an unknown,
    // expired or unadmitted name or another origin (the bytes stay for their own page then).
    std::optional<std::string> take(std::string_view name, std::string_view origin);

    // Bytes being read and waiting now.
    std::uint64_t held() const;

private:
    struct Waiting {
        std::string bytes;
        HandoffOwner owner;
        Clock::time_point expires;
        bool admitted = false;
    };

    void give_back(std::uint64_t size);
    // Called under `mutex_`.
    void drop(std::map<std::string, Waiting, std::less<>>::iterator entry);
    void drop_expired(Clock::time_point now);
    void expire_on_time(std::stop_token stop);

    const Clock::duration keep_for_;
    const std::uint64_t most_held_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<std::string, Waiting, std::less<>> waiting_;
    std::uint64_t held_ = 0;
    DocumentId last_document_ = 0;
    std::set<DocumentId> live_documents_;
    // Last: it stops and joins before the members it uses go.
    std::jthread expiry_;
};

}  // namespace ordovan::shell
