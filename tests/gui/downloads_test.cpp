// Downloads that pages start, in real windows: where they land, under which names, with which
// bytes, what the page is told, and the message in the notification area.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QUrl>
#include <QWidget>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "gui/window_harness.h"
#include "platform/diagnostics.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;
using platform::Json;

const QString page_url = QStringLiteral("http://localhost:8001/page.html");

// Keeps the shell's download events, and starts downloads as users do: a link to a blob with a
// name, and a link to an answer that the server gives as an attachment.
constexpr std::string_view page_html = R"(<!DOCTYPE html><html><body><script>
    window.downloads = [];
    window.ordovanShell.event.listen("ordovan://download",
        (event) => window.downloads.push(event.payload));
    window.saveBlob = (name, bytes) => {
        const link = document.createElement("a");
        link.href = URL.createObjectURL(new Blob([new Uint8Array(bytes)]));
        link.download = name;
        link.click();
    };
    window.follow = (address) => {
        const link = document.createElement("a");
        link.href = address;
        link.click();
    };
</script></body></html>)";

// Every byte value, and more than one write's worth of them.
std::string sample_bytes(std::size_t size) {
    // Since 7 is odd, any 256 bytes in a row within a block starting at a multiple of 256 take
    // every value. The i / 256 term shifts each block: byte 0 is 0 but byte 256 is 1, so a lost or
    // swapped block shows in the comparison.
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
    return bytes;
}

// Writes the bytes as a JavaScript array of numbers. Without the cast, byte 200 would be written
// as -56 where char is signed.
QString js_bytes(const std::string& bytes) {
    Json values = Json::array();
    for (const char byte : bytes)
        values.push_back(static_cast<unsigned char>(byte));
    return QString::fromStdString(values.dump());
}

fs::path download_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation).toStdString();
}

// A set, because the order in which a directory is listed is unspecified. Hidden and partial files
// are included, so leftovers of a download would show. A folder that does not exist throws.
std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// The page turns its list into text and it is parsed again here. A failed evaluation counts as no
// events, so a caller that polls simply tries again.
Json events_of(std::string_view label) {
    auto events = evaluate(label, QStringLiteral("JSON.stringify(window.downloads)"));
    return events ? Json::parse(events->toString().toStdString()) : Json::array();
}

// The events that end a download, once `count` downloads of the window have ended.
Json ended_events(std::string_view label, std::size_t count) {
    Json ended = Json::array();
    wait_until([&] {
        // Each attempt reads the page's complete list, so the result is rebuilt; adding to it
        // would count the same event again. On a timeout the caller gets what there is, and so has
        // to check the size.
        ended = Json::array();
        for (const Json& event : events_of(label)) {
            if (event["state"] != "progress") ended.push_back(event);
        }
        return ended.size() >= count;
    });
    return ended;
}

// The event expected for a finished download. Name and path both come from one file, so they must
// agree, and the received bytes must equal the total. The id is passed in because a test cannot
// know it beforehand.
Json done_event(const Json& id, const fs::path& file, std::size_t size) {
    return Json{{"id", id},
                {"name", file.filename().string()},
                {"path", file.string()},
                {"state", "done"},
                {"received", size},
                {"total", size}};
}

// The page is in place before a test body starts its shell, and the server, a member of the
// fixture, outlives the shell, a local of the test.
class Downloads : public ::testing::Test {
protected:
    TestPageServer server;
    void SetUp() override { server.page("/page.html", std::string(page_html)); }
};

TEST_F(Downloads, BlobsAndAttachmentsLandOnceUnderSafeFreeNames) {
    const std::string blob = sample_bytes(3000);
    const std::string attachment = sample_bytes(300 * 1024);
    // The offered name tries to climb out of the folder and to hide the file. The file is expected
    // as plain "analyse.csv" in the download folder.
    server.attachment("/export", "../../.analyse.csv", attachment);
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));
    ASSERT_TRUE(app.open_window("panneau-1", page_url));
    const fs::path folder = download_folder();

    // One after the other, so that which one gets the number is known.
    for (std::size_t count : {1, 2}) {
        // The closing 0 gives the script a number as its result, since saveBlob itself returns
        // undefined.
        evaluate("panneau-1",
                 QStringLiteral("saveBlob('.mesures.csv', %1); 0").arg(js_bytes(blob)));
        // The page keeps its earlier events, so the count is cumulative: the second round waits
        // for two ended downloads, not for one more.
        ASSERT_EQ(ended_events("panneau-1", count).size(), count);
    }
    for (std::size_t count : {1, 2}) {
        evaluate("main", QStringLiteral("follow('/export'); 0"));
        ASSERT_EQ(ended_events("main", count).size(), count);
    }

    // The leading dots are gone, and a second file of the same name gets its number before the
    // extension.
    EXPECT_EQ(names_in(folder), (std::set<std::string>{"mesures.csv", "mesures (1).csv",
                                                       "analyse.csv", "analyse (1).csv"}));
    EXPECT_EQ(read_file(folder / "mesures.csv"), blob);
    EXPECT_EQ(read_file(folder / "mesures (1).csv"), blob);
    EXPECT_EQ(read_file(folder / "analyse.csv"), attachment);
    EXPECT_EQ(read_file(folder / "analyse (1).csv"), attachment);
    // Each window is told of its own downloads only.
    const Json panel = ended_events("panneau-1", 2);
    // The id is taken from the event itself, so this line checks everything else; that the four
    // ids differ is checked below.
    EXPECT_EQ(panel[0], done_event(panel[0]["id"], folder / "mesures.csv", blob.size()));
    EXPECT_EQ(panel[1], done_event(panel[1]["id"], folder / "mesures (1).csv", blob.size()));
    const Json main = ended_events("main", 2);
    EXPECT_EQ(main[0], done_event(main[0]["id"], folder / "analyse.csv", attachment.size()));
    EXPECT_EQ(main[1], done_event(main[1]["id"], folder / "analyse (1).csv", attachment.size()));
    EXPECT_EQ(std::set<Json>({panel[0]["id"], panel[1]["id"], main[0]["id"], main[1]["id"]}).size(),
              4u);
    // Progress names the file as it will be saved, and the size the server announced.
    for (const Json& event : events_of("main")) {
        // A download may end without any progress event, and the loop then has nothing to check.
        if (event["state"] != "progress") continue;
        // Both downloads of the window report to the same list, so the id decides which final name
        // applies.
        EXPECT_EQ(event["name"], event["id"] == main[0]["id"] ? main[0]["name"] : main[1]["name"]);
        EXPECT_EQ(event["total"], attachment.size()) << event.dump();
    }
    // A download is not a navigation: the interface stays.
    EXPECT_EQ(evaluate("main", QStringLiteral("location.href"))->toString(), page_url);
}

// A small file system of its own as the download folder, unmounted at the end.
class SmallFileSystem {
public:
    // The folder has to exist before something can be mounted on it. A failure is kept in error_
    // for the test to assert on, because mounting needs rights that the process may not have.
    SmallFileSystem(const fs::path& folder, std::string_view size) : folder_(folder) {
        fs::create_directories(folder);
        const std::string options = "size=" + std::string(size);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            error_ = std::strerror(errno);
        }
    }
    ~SmallFileSystem() {
        // Unmounts only what was mounted here. MNT_DETACH takes the file system out of the tree
        // even while a file on it is still open.
        if (error_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    const std::string& error() const { return error_; }

private:
    fs::path folder_;
    std::string error_;
};

TEST_F(Downloads, AFullDiskFailsTheDownloadAndLeavesNothing) {
    const fs::path folder = download_folder();
    // Mounted before the shell starts, and declared before it too: locals are destroyed in
    // reverse, so the shell is gone by the time the folder is unmounted.
    SmallFileSystem small(folder, "64k");
    ASSERT_EQ(small.error(), "");
    // 4 MiB against a file system of 64 KiB, so the download cannot fit.
    server.attachment("/big", "big.bin", sample_bytes(4 << 20));
    platform::CapturedLines lines;
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));

    evaluate("main", QStringLiteral("follow('/big'); 0"));
    const Json ended = ended_events("main", 1);

    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0]["state"], "failed");
    EXPECT_EQ(ended[0]["name"], "big.bin");
    // The event still says where the file would have gone, although nothing is left there.
    EXPECT_EQ(ended[0]["path"], (folder / "big.bin").string());
    const std::string reason = ended[0]["error"];
    // The web engine's word for the system's "no space left on the device".
    EXPECT_EQ(reason, "Insufficient space on the target drive");
    // Nothing half-written, then or a moment later.
    EXPECT_EQ(names_in(folder), std::set<std::string>());
    // The condition is never true, which makes this a pause of one second.
    wait_until([] { return false; }, 1s);
    EXPECT_EQ(names_in(folder), std::set<std::string>());
    const std::string failure =
        "[Téléchargement] Échec n°" + ended[0]["id"].dump() + " : big.bin : " + reason;
    // With an id of 1 the line begins "[Téléchargement] Échec n°1 : big.bin". It must appear
    // exactly once, so a failure reported twice is caught.
    EXPECT_EQ(std::ranges::count(lines.error(), failure), 1) << failure;
}

// QBalloonTip is a private class of Qt, so the message is recognised by its class name among the
// top-level windows. Null while none is visible.
QWidget* shown_message() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QBalloonTip") && widget->isVisible()) return widget;
    }
    return nullptr;
}

TEST_F(Downloads, TheMessageSaysWhereTheFileWentAndOpensTheFolder) {
    // Qt finds a system tray only when some program hosts one, so one is started and waited for
    // before the shell.
    auto tray_host = platform::Process::start(
        {.program = "trayer",
         .arguments = {"--edge", "bottom", "--align", "right", "--height", "32", "--widthtype",
                       "request", "--SetDockType", "true"},
         .output = platform::OutputMode::discard});
    ASSERT_TRUE(tray_host) << tray_host.error();
    ASSERT_TRUE(wait_until([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10s));
    RecordingOpener system;
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));

    // The accents, the Greek letter and the superscript check that a name outside ASCII reaches
    // the message unchanged.
    evaluate("main", QStringLiteral("saveBlob('résultats δ¹³C.csv', [1, 2, 3]); 0"));
    ASSERT_EQ(ended_events("main", 1).size(), 1u);
    // The page's event and the message are separate, so the message gets a wait of its own.
    ASSERT_TRUE(wait_until([] { return shown_message() != nullptr; }, 10s));
    wait_until([] { return false; }, 1s);  // let it paint
    screenshot("download-message");
    QStringList texts;
    // The private class offers no access to its text, so the labels inside it are read instead.
    for (const QLabel* label : shown_message()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Fichier enregistré : résultats δ¹³C.csv")))
        << texts.join(QStringLiteral(" | ")).toStdString();
    // The frame is in screen coordinates, which is what xdotool expects as long as the screen is
    // not scaled.
    const QRect message = shown_message()->frameGeometry();
    auto click = platform::Process::start(
        {.program = "xdotool",
         .arguments = {"mousemove", std::to_string(message.center().x()),
                       std::to_string(message.center().y()), "click", "1"}});
    ASSERT_TRUE(click);
    (void)click->wait();

    // The address is compared as encoded text, and it is that of the folder, not of the file.
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(download_folder().string()));
    EXPECT_TRUE(system.wait_for(folder.toString(QUrl::FullyEncoded).toStdString()))
        << system.opened();
    (void)tray_host->kill();
    (void)tray_host->wait();
}

}  // namespace
}  // namespace ordovan::testing
