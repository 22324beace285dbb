#include "shell/downloads/download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/diagnostics.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "shell/downloads/download_texts.h"
#include "support/temp_dir.h"

namespace ordovan::shell::downloads {
namespace {

namespace fs = std::filesystem;
using platform::CapturedLines;
using platform::Json;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::string utf8(const fs::path& path) {
    return platform::path_to_utf8(path);
}

const DownloadTexts texts = download_texts("fr", "Ordovan");

DownloadRequest request(const fs::path& folder, std::string suggested, std::uint32_t id = 7) {
    return {.id = id,
            .folder = folder,
            .suggested_name = std::move(suggested),
            .window_label = "panneau-1",
            .writer_suffix = ".download"};
}

Download started(DownloadRequest asked) {
    auto download = Download::start(std::move(asked), texts);
    if (!download) throw std::runtime_error(download.error().event->dump());
    return std::move(*download);
}

// The page's event about download 7, keys in their order.
Json event_of(const fs::path& file, std::string_view state, int received, int total) {
    return Json{{"id", 7},        {"name", utf8(file.filename())}, {"path", utf8(file)},
                {"state", state}, {"received", received},          {"total", total}};
}

// What the writer leaves while it writes: its partial file and the temporary file.
void written(const Download& download, std::string_view bytes) {
    write_file(download.temporary_file(), bytes);
    fs::path partial = download.temporary_file();
    partial += ".download";
    write_file(partial, bytes);
}

std::ptrdiff_t files_in(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(Download, KeptUnderTheNextFreeNameNeverOverwriting) {
    TempDir dir;
    const fs::path folder = dir.path() / platform::path_from_utf8("Téléchargements") / "inside";
    CapturedLines lines;
    Download first = started(request(folder, "../report.csv"));
    ASSERT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(first.temporary_file().parent_path(), folder);
    write_file(folder / "report.csv", "the user's own file");
    Download second = started(request(folder, "report.csv", 8));

    write_file(first.temporary_file(), "first");
    const Report done = first.completed({.received = 5, .total = 5});
    write_file(second.temporary_file(), "second");
    // Taken meanwhile, by the first download: the second takes the next name.
    const Report also_done = second.completed({.received = 6, .total = std::nullopt});

    EXPECT_EQ(read_file(folder / "report.csv"), "the user's own file");
    EXPECT_EQ(read_file(folder / "report (1).csv"), "first");
    EXPECT_EQ(read_file(folder / "report (2).csv"), "second");
    EXPECT_EQ(files_in(folder), 3);
    EXPECT_EQ(*done.event, event_of(folder / "report (1).csv", "done", 5, 5));
    EXPECT_EQ((*also_done.event)["name"], "report (2).csv");
    EXPECT_EQ((*also_done.event)["total"], nullptr);
    EXPECT_EQ(done.notice->title, "Ordovan");
    EXPECT_EQ(done.notice->text, "Fichier enregistré : report (1).csv");
    EXPECT_EQ(done.notice->folder, folder);
    EXPECT_EQ(
        lines.output(),
        (std::vector<std::string>{
            "[Téléchargement] Début n°7 depuis panneau-1 : report.csv",
            "[Téléchargement] Début n°8 depuis panneau-1 : report.csv",
            "[Téléchargement] Terminé n°7 : " + utf8(folder / "report (1).csv") + " (5 octets)",
            "[Téléchargement] Terminé n°8 : " + utf8(folder / "report (2).csv") + " (6 octets)"}));
    // Ended: nothing more to report, and the kept file stays when the download goes.
    EXPECT_FALSE(first.cancelled({}).event);
    EXPECT_FALSE(first.progressed({}, Clock::now()).event);
}

TEST(Download, FailedCancelledOrAbandonedLeavesNothing) {
    TempDir dir;
    CapturedLines lines;
    {
        Download download = started(request(dir.path(), "results.csv"));
        written(download, "half of it");
        const Report report =
            download.failed("Insufficient space on the target drive", {.received = 10});
        EXPECT_EQ(files_in(dir.path()), 0);
        EXPECT_EQ((*report.event)["state"], "failed");
        EXPECT_EQ((*report.event)["error"], "Insufficient space on the target drive");
        EXPECT_EQ(report.notice->text, "Échec du téléchargement : results.csv");
        EXPECT_TRUE(report.notice->folder.empty());
        EXPECT_FALSE(download.cancelled({}).event);
    }
    {
        Download download = started(request(dir.path(), "results.csv"));
        written(download, "half of it");
        const Report report = download.cancelled({.received = 10, .total = 20});
        EXPECT_EQ(files_in(dir.path()), 0);
        EXPECT_EQ((*report.event)["state"], "cancelled");
        EXPECT_FALSE(report.notice);
    }
    {
        Download download = started(request(dir.path(), "results.csv"));
        written(download, "half of it");
    }
    EXPECT_EQ(files_in(dir.path()), 0);
    EXPECT_EQ(
        lines.error(),
        std::vector<std::string>{
            "[Téléchargement] Échec n°7 : results.csv : Insufficient space on the target drive"});
    EXPECT_EQ(lines.output().at(2), "[Téléchargement] Annulé n°7 : results.csv");
}

TEST(Download, AFolderThatCannotBeMadeRefusesTheDownload) {
    TempDir dir;
    write_file(dir / "file", "not a folder");
    CapturedLines lines;
    auto download = Download::start(request(dir / "file" / "Downloads", "a.txt"), texts);
    ASSERT_FALSE(download);
    EXPECT_EQ(download.error().event->at("state"), "failed");
    EXPECT_EQ(download.error().notice->text, "Échec du téléchargement : a.txt");
    EXPECT_EQ(lines.error().size(), 1u);
    EXPECT_EQ(read_file(dir / "file"), "not a folder");
}

TEST(Download, ProgressAtMostFourTimesASecond) {
    TempDir dir;
    Download download = started(request(dir.path(), "big.bin"));
    const Clock::time_point start = Clock::now();
    const Report first = download.progressed({.received = 1, .total = 100}, start);
    EXPECT_EQ(*first.event, event_of(dir / "big.bin", "progress", 1, 100));
    EXPECT_FALSE(first.notice);
    EXPECT_FALSE(download.progressed({.received = 2}, start + progress_interval / 2).event);
    EXPECT_TRUE(download.progressed({.received = 3}, start + progress_interval).event);
    EXPECT_FALSE(download.progressed({.received = 4}, start + progress_interval * 3 / 2).event);
}

}  // namespace
}  // namespace ordovan::shell::downloads
