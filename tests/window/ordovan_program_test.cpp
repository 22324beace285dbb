// The ordovan program as a user starts it, and what differs between two runs.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <fstream>
#include <thread>

#include "commands/security_token.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "window/window_harness.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;

fs::path boot_log_file(std::string_view appdata_subdir = "Ordovan") {
    return platform::local_app_data_dir().value() / appdata_subdir / "logs" / "boot.log";
}

std::string contents_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the program, waits until its backend thread is done (handed over, or failed to
// start the backend and set-up done), ends it and answers what it printed.
std::string run_program_once(const fs::path& program = ORDOVAN_PROGRAM,
                             std::string_view appdata_subdir = "Ordovan") {
    TempDir dir;
    const fs::path output = dir / "output.txt";
    auto started = platform::Process::start(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" >\"$1\" 2>&1", program.string(), output.string()}});
    EXPECT_TRUE(started.has_value()) << started.error();
    if (!started) return {};
    const bool settled = wait_until(
        [&] {
            const std::string trace = contents_of(boot_log_file(appdata_subdir));
            // A backend that cannot start fails before set-up is done.
            return trace.find("fastapi_thread: main_window_shown") != std::string::npos ||
                   (trace.find("fastapi_thread: spawn_failed") != std::string::npos &&
                    trace.find("shell: setup_done") != std::string::npos);
        },
        60s);
    // WebEngine helpers are the program's children: end the whole tree. The backend is linked
    // to the program's life and ends with it.
    EXPECT_TRUE(platform::kill_process_tree(started->id()).has_value());
    EXPECT_TRUE(started->wait().has_value());
    EXPECT_TRUE(settled) << contents_of(output);
    return contents_of(output);
}

TEST(OrdovanProgram, EditionBesideTheProgramDecidesSplashAndFolders) {
    TempDir install;
    fs::copy_file(ORDOVAN_PROGRAM, install / "ordovan");
    fs::permissions(install / "ordovan", fs::perms::owner_all);
    write_file(install / "edition_manifest.json",
               R"({"id": "amberlith", "display_name": "Amberlith", "appdata_subdir": "Amberlith",
                   "hkcu_key": "Software\\Amberlith", "modules": ["ombrel"]})");

    const std::string output = run_program_once(install / "ordovan", "Amberlith");

    EXPECT_NE(output.find("[Edition] Profil charge : Amberlith (amberlith), 1 modules\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("[Splash] Chargement : splash_amberlith.html\n"), std::string::npos);
    const fs::path data = platform::local_app_data_dir().value() / "Amberlith";
    EXPECT_TRUE(fs::exists(data / "logs" / "boot.log"));
    EXPECT_TRUE(fs::exists(data / "config.json"));
    EXPECT_EQ(output.find("edition_manifest.json introuvable"), std::string::npos) << output;
}

TEST(OrdovanProgram, EachStartEmptiesTheBootTrace) {
    run_program_once();
    const std::string first = contents_of(boot_log_file());
    // What an earlier run left, minus its last steps (so the wait above sees this run's own).
    write_file(boot_log_file(), first.substr(0, first.find("fastapi_thread: enter")));
    run_program_once();
    const std::string second = contents_of(boot_log_file());

    for (const std::string& trace : {first, second}) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\[ +\d+ ms\] boot_trace_init\r\n)"))
                        .match(QString::fromStdString(trace))
                        .hasMatch())
            << trace;
        std::size_t inits = 0;
        for (std::size_t at = trace.find("boot_trace_init"); at != std::string::npos;
             at = trace.find("boot_trace_init", at + 1)) {
            ++inits;
        }
        EXPECT_EQ(inits, 1u) << trace;
    }
}

// Reads this run's token through a page; with ORDOVAN_TOKEN_PROBE_FILE set it keeps it there
// for the test below. The token is never printed.
TEST(TokenProbe, ReadsTheTokenThroughAPage) {
    TestPageServer server;
    server.page("/page.html", "<!DOCTYPE html><html><body>probe</body></html>");
    ShellUnderTest app("http://localhost:8001/page.html");
    ASSERT_TRUE(wait_for_page("main", QStringLiteral("http://localhost:8001/page.html")));
    const platform::Json token =
        run_async("main", QStringLiteral("return await window.ordovanShell.invoke('get_security_token');"));
    ASSERT_TRUE(token.is_string());
    const std::string value = token.get<std::string>();
    EXPECT_EQ(value.size(), commands::security_token_length);
    EXPECT_EQ(value.find_first_not_of(commands::security_token_alphabet), std::string::npos);
    if (auto file = platform::environment_variable("ORDOVAN_TOKEN_PROBE_FILE")) {
        std::ofstream(*file, std::ios::binary) << value;
    }
}

TEST(TokenProbe, TwoRunsHaveTwoTokens) {
    TempDir dir;
    std::vector<std::string> tokens;
    for (const char* name : {"first", "second"}) {
        auto probe = platform::Process::start(
            {.program = platform::executable_path().value(),
             .arguments = {"--gtest_filter=TokenProbe.ReadsTheTokenThroughAPage"},
             .set_environment = {{"ORDOVAN_TOKEN_PROBE_FILE", (dir / name).string()}},
             .output = platform::OutputMode::capture});
        ASSERT_TRUE(probe.has_value()) << probe.error();
        auto output = probe->wait_with_output();
        ASSERT_TRUE(output.has_value());
        ASSERT_EQ(output->exit_code, 0) << output->standard_output;
        tokens.push_back(contents_of(dir / name));
        EXPECT_EQ(output->standard_output.find(tokens.back()), std::string::npos);
        EXPECT_EQ(output->standard_error.find(tokens.back()), std::string::npos);
    }
    EXPECT_EQ(tokens[0].size(), 43u);
    EXPECT_EQ(tokens[1].size(), 43u);
    EXPECT_NE(tokens[0], tokens[1]);
}

}  // namespace
}  // namespace ordovan::testing
