#include "shell/downloads/download.h"

#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "platform/diagnostics.h"
#include "platform/files.h"
#include "platform/links.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "shell/downloads/file_names.h"

namespace ordovan::shell::downloads {

namespace fs = std::filesystem;

namespace {

// Letters of the temporary name that make it the download's own.
constexpr std::size_t unique_length = 12;

bool taken(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(platform::link_status(path, ignored));
}

}  // namespace

Download::Download(DownloadRequest request, DownloadTexts texts) {
    state_.name = safe_file_name(request.suggested_name);
    state_.request = std::move(request);
    state_.texts = std::move(texts);
}

Download::Download(Download&& other) noexcept
    : state_(std::move(other.state_)), ended_(std::exchange(other.ended_, true)) {}

Download::~Download() {
    if (!ended_) discard();
}

std::expected<Download, Report> Download::start(DownloadRequest request, DownloadTexts texts) {
    Download download(std::move(request), std::move(texts));
    const DownloadRequest& asked = download.state_.request;
    platform::print_out("[Téléchargement] Début n°{} depuis {} : {}", asked.id,
                        asked.window_label.empty() ? "(aucune fenêtre)" : asked.window_label,
                        download.state_.name);
    if (auto prepared = download.prepare(); !prepared) {
        return std::unexpected(download.failed(prepared.error(), {}));
    }
    return download;
}

std::expected<void, std::string> Download::prepare() {
    const fs::path& folder = state_.request.folder;
    if (folder.empty()) return std::unexpected("no download folder is known");
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return std::unexpected(
            fmt::format("{}: {}", platform::path_to_utf8(folder), error.message()));
    }
    while (taken(numbered_path())) {
        if (state_.number == max_name_number) return std::unexpected(no_free_name());
        ++state_.number;
    }
    auto unique = platform::random_text(unique_length);
    if (!unique) return std::unexpected(unique.error());
    state_.temporary = folder / platform::path_from_utf8(temporary_file_name(state_.name, *unique));
    return {};
}

std::string Download::numbered_name() const {
    return numbered_file_name(state_.name, state_.number);
}

std::string Download::no_free_name() const {
    return fmt::format("no free name for {} in {}", state_.name,
                       platform::path_to_utf8(state_.request.folder));
}

fs::path Download::numbered_path() const {
    return state_.request.folder / platform::path_from_utf8(numbered_name());
}

platform::Json Download::event(std::string_view state, const Bytes& bytes) const {
    platform::Json payload = platform::Json::object();
    payload["id"] = state_.request.id;
    payload["name"] = numbered_name();
    payload["path"] = platform::path_to_utf8(numbered_path());
    payload["state"] = state;
    payload["received"] = bytes.received;
    payload["total"] = bytes.total ? platform::Json(*bytes.total) : platform::Json(nullptr);
    return payload;
}

void Download::discard() const {
    if (state_.temporary.empty()) return;
    std::error_code ignored;
    fs::remove(state_.temporary, ignored);
    if (state_.request.writer_suffix.empty()) return;
    fs::path partial = state_.temporary;
    partial += platform::path_from_utf8(state_.request.writer_suffix);
    fs::remove(partial, ignored);
}

Report Download::progressed(Bytes bytes, Clock::time_point now) {
    if (ended_) return {};
    if (state_.last_progress && now - *state_.last_progress < progress_interval) return {};
    state_.last_progress = now;
    return {.event = event("progress", bytes)};
}

Report Download::completed(Bytes bytes) {
    if (ended_) return {};
    for (;; ++state_.number) {
        const std::error_code error =
            platform::move_file_without_replacing(state_.temporary, numbered_path());
        if (!error) break;
        if (error != std::errc::file_exists) return failed(error.message(), bytes);
        if (state_.number == max_name_number) return failed(no_free_name(), bytes);
    }
    ended_ = true;
    platform::print_out("[Téléchargement] Terminé n°{} : {} ({} octets)", state_.request.id,
                        platform::path_to_utf8(numbered_path()), bytes.received);
    return {.event = event("done", bytes),
            .notice = Notice{.title = state_.texts.title,
                             .text = state_.texts.saved + numbered_name(),
                             .folder = state_.request.folder}};
}

Report Download::failed(std::string_view reason, Bytes bytes) {
    if (ended_) return {};
    ended_ = true;
    discard();
    platform::print_err("[Téléchargement] Échec n°{} : {} : {}", state_.request.id, numbered_name(),
                        reason);
    platform::Json payload = event("failed", bytes);
    payload["error"] = reason;
    return {.event = std::move(payload),
            .notice =
                Notice{.title = state_.texts.title, .text = state_.texts.failed + numbered_name()}};
}

Report Download::cancelled(Bytes bytes) {
    if (ended_) return {};
    ended_ = true;
    discard();
    platform::print_out("[Téléchargement] Annulé n°{} : {}", state_.request.id, numbered_name());
    return {.event = event("cancelled", bytes)};
}

}  // namespace ordovan::shell::downloads
