// One download into the user's download folder, from the page's request to the file kept or
// removed: where it goes, what the page that started it is told, what the user sees and what
// the log says. The web engine writes the bytes; everything around them is decided here.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "shell/handlers.h"

namespace ordovan::shell::downloads {

using Clock = std::chrono::steady_clock;

// Progress reaches the page at most this often.
inline constexpr std::chrono::milliseconds progress_interval{250};

// The highest number tried after a taken name; beyond it the download fails.
inline constexpr int max_name_number = 1000;

// A message for the notification area; a click on it opens `folder`, when there is one.
struct Notice {
    std::string title;
    std::string text;
    std::filesystem::path folder;
};

// What one step of a download asks the shell to show.
struct Report {
    // The payload of `download_event` for the page that started the download; none when the
    // step has nothing new for it.
    std::optional<platform::Json> event;
    std::optional<Notice> notice;
};

struct DownloadRequest {
    std::uint32_t id = 0;
    std::filesystem::path folder;  // the user's download folder
    std::string suggested_name;    // UTF-8, as the page suggests it
    std::string window_label;      // the window whose page started it; empty when none
    // What the writer appends to the temporary file's name while it writes, if anything.
    std::string writer_suffix;
};

// Byte counts as the writer reports them; the total is unknown for some answers.
struct Bytes {
    std::int64_t received = 0;
    std::optional<std::int64_t> total;
};

class Download {
public:
    // Creates the folder when it is missing, and chooses the name (safe, and free now) and the
    // temporary file beside it that the writer fills. When it cannot, the report of the failed
    // download instead, which must then be refused.
    static std::expected<Download, Report> start(DownloadRequest request, DownloadTexts texts);

    Download(Download&& other) noexcept;
    Download& operator=(Download&&) = delete;
    // Removes what the writer left of a download that did not complete.
    ~Download();

    // Where the writer puts the bytes.
    const std::filesystem::path& temporary_file() const { return state_.temporary; }

    // The steps of the download. Once it has ended (completed, failed or cancelled), the steps
    // report nothing more.
    Report progressed(Bytes bytes, Clock::time_point now);
    // Moves the complete file to a free name: the one chosen, or the next numbered one when it
    // has been taken meanwhile. When the move fails, the download fails.
    Report completed(Bytes bytes);
    // Removes what was written.
    Report failed(std::string_view reason, Bytes bytes);
    Report cancelled(Bytes bytes);

private:
    struct State {
        DownloadRequest request;
        DownloadTexts texts;
        std::string name;  // safe, without its number
        int number = 0;    // of the free name chosen
        std::filesystem::path temporary;
        std::optional<Clock::time_point> last_progress;
    };

    Download(DownloadRequest request, DownloadTexts texts);
    std::expected<void, std::string> prepare();
    std::string numbered_name() const;
    std::filesystem::path numbered_path() const;
    std::string no_free_name() const;
    platform::Json event(std::string_view state, const Bytes& bytes) const;
    void discard() const;

    State state_;
    bool ended_ = false;
};

}  // namespace ordovan::shell::downloads
