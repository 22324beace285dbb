// Hostile and careless calls from a real page, back to back in one shell: each is refused or
// bounded, and the shell still answers afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "gui/window_harness.h"
#include "shell/qt/shell_window.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;
using platform::Json;

// The test passes this one constant both to the shell as its start address and to the wait for the
// loaded page, so the two cannot drift apart.
const QString page_url = QStringLiteral("http://localhost:8001/page.html");

TEST(HostilePage, EveryCallIsRefusedOrBoundedAndTheShellStillAnswers) {
    TestPageServer server;
    server.page("/page.html", "<!DOCTYPE html><html><body><p>page</p></body></html>");
    TempDir dir;
    // Opening a FIFO for reading blocks until a writer appears, and this one never gets a writer.
    // A shell that simply opened it would hang, so the expected refusal has to come from the
    // file's type.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    write_file(dir / "folder" / "ok.txt", "ok");
    // The lone byte E9 is an e-acute in Latin-1 but no valid UTF-8 sequence, so this name cannot
    // be carried in JSON text. The listing is expected to hold only "ok.txt".
    write_file(dir / "folder" / "caf\xE9", "a name that is not UTF-8");
    {
        // The stream creates the empty file first, because resize_file only changes a file that
        // already exists.
        std::ofstream(dir / "huge").close();
        // 256 << 20 is 268435456, the limit named in the expected error. The extra byte makes this
        // the smallest file that must be refused.
        fs::resize_file(dir / "huge", (std::uintmax_t{256} << 20) + 1);  // sparse
        std::ofstream(dir / "fifty").close();
        fs::resize_file(dir / "fifty", 50'000'000);
    }
    ShellUnderTest app(page_url.toStdString());
    ASSERT_TRUE(wait_for_page("main", page_url));

    // `settle` turns a resolved promise into {value} and a rejected one into {error}, so a refusal
    // becomes data to compare and does not end the script early. %1 becomes the folder as a JSON
    // string, quotes included.
    const QString script = QStringLiteral(R"js(
        const shell = window.ordovanShell;
        const dir = %1;
        const settle = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));
        const out = {};
        out.files = [
          await settle(shell.fs.readFile("/dev/zero")),
          await settle(shell.fs.readTextFile(dir + "/pipe")),
          await settle(shell.fs.readFile(dir + "/folder")),
          await settle(shell.fs.readFile(dir + "/huge")),
          await settle(shell.invoke("read_text_file", { path: dir + "/pipe" })),
        ];
        out.fifty = (await shell.fs.readFile(dir + "/fifty")).length;
        out.listing = (await shell.fs.readDir(dir + "/folder")).map((entry) => entry.name);
        out.opener = await settle(shell.opener.openUrl("https://example.org/" + "a".repeat(2 << 20)));
        // Past the prefix rule but no address the system could open.
        out.unparsable = [await settle(shell.opener.openUrl("https://a b")),
                          await settle(shell.opener.openUrl("https://a\u0000b/"))];
        const current = shell.window.getCurrent();
        const extremes = [-2147483648, 2147483647, 0];
        out.geometry = [];
        for (const x of extremes) {
          for (const y of extremes) {
            out.geometry.push(await settle(current.setPosition(x, y)));
            out.geometry.push(await settle(shell.invoke("fenetre_panneau_deplacer", { label: "main", x, y })));
          }
        }
        out.geometry.push(await settle(current.setSize(99999, 300)));
        // Past the signed range: refused as arguments, before any arithmetic.
        out.unsigned = [
          await settle(current.setPosition(4294967295, 0)),
          await settle(shell.invoke("fenetre_panneau_deplacer", { label: "main", x: 0, y: 4294967295 })),
        ];
        const panel = await settle(shell.invoke("fenetre_panneau_ouvrir",
            { panneaux: ["carte"], geometrie: [-2147483648, 2147483647, 2147483647, -2147483648] }));
        out.panel = panel;
        if (panel.value) out.panelGeometry = await shell.invoke("fenetre_panneau_geometrie", { label: panel.value });
        const calls = [];
        for (let i = 0; i < 2000; ++i) {
          calls.push(settle(shell.invoke("fenetre_panneau_deplacer", { label: "main", x: i, y: i })));
        }
        const answers = await Promise.all(calls);
        out.tasks = [answers.length, answers.filter((a) => "value" in a && a.value === null).length];
        await shell.invoke("set_close_behavior", { mode: "zone" });
        out.closeMain = await settle(shell.invoke("fenetre_panneau_fermer", { label: "main" }));
        out.after = await shell.invoke("app_version");
        return out;
    )js")
                               .arg(QString::fromStdString(Json(dir.path().string()).dump()));
    const Json out = run_async("main", script, 300s);
    const std::string root = dir.path().string();
    const Json answered_null = Json::parse(R"({"value": null})");
    // The order follows the awaits in the script. The last entry goes through the `read_text_file`
    // command, whose message has its own wording and leaves out the path.
    EXPECT_EQ(
        out["files"],
        Json::array({Json{{"error", "failed to read '/dev/zero': not a regular file"}},
                     Json{{"error", "failed to read '" + root + "/pipe': not a regular file"}},
                     Json{{"error", "failed to read '" + root + "/folder': Is a directory"}},
                     Json{{"error", "failed to read '" + root +
                                        "/huge': the file is larger than the limit of "
                                        "268435456 bytes"}},
                     Json{{"error", "Failed to read file: not a regular file"}}}))
        << out.dump();
    // Large but under the limit: the array must have the file's full length.
    EXPECT_EQ(out["fifty"], 50'000'000);
    EXPECT_EQ(out["listing"], Json::array({"ok.txt"}));
    EXPECT_EQ(out["opener"]["error"],
              "refused to open an address of 2097172 bytes: addresses longer than 32768 bytes "
              "are not opened");
    EXPECT_EQ(out["unparsable"],
              Json::parse(R"([{"error": "refused to open 'https://a b': it is not a valid address"},
                              {"error": "refused to open 'https://a\u0000b/': it is not a valid address"}])"))
        << out["unparsable"].dump();
    // Nine pairs of extremes, each sent by two routes, and one oversized setSize make 19 answers.
    // Extreme but representable numbers are accepted, not refused.
    for (const Json& answer : out["geometry"]) {
        EXPECT_EQ(answer, answered_null) << out["geometry"].dump();
    }
    // 4294967295 does not fit a signed 32-bit integer, whose maximum is 2147483647. Only the start
    // of the message is compared.
    for (const Json& answer : out["unsigned"]) {
        EXPECT_TRUE(answer["error"].get<std::string>().starts_with("invalid args `"))
            << answer.dump();
    }
    // The script asks for the panel's geometry only if the panel opened, so the checks below
    // depend on this one.
    ASSERT_TRUE(out["panel"].contains("value")) << out["panel"].dump();
    const Json& placed = out["panelGeometry"];
    // The extreme request must come back bounded: the first number is at least -65536 and the
    // third at most 65534.
    EXPECT_GE(placed[0].get<std::int64_t>(), -32768 * 2) << placed.dump();
    EXPECT_LE(placed[2].get<std::int64_t>(), 32767 * 2) << placed.dump();
    EXPECT_EQ(out["tasks"], Json::array({2000, 2000}));
    EXPECT_EQ(out["closeMain"], answered_null);
    // The script asks for the version last, after all the other calls, so this answer shows that
    // the shell still responds.
    EXPECT_EQ(out["after"], "2.0.0");
    // Under "zone" the main window hides and stays.
    ASSERT_NE(shell_window("main"), nullptr);
    EXPECT_FALSE(shell_window("main")->isVisible());
}

}  // namespace
}  // namespace ordovan::testing
