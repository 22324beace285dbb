// The ordovan program as a user starts it, and what differs between two runs.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>

#include "commands/security_token.h"
#include "gui/window_harness.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/port_listeners.h"
#include "platform/process.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;

fs::path boot_log_file(std::string_view appdata_subdir = "Ordovan") {
    return platform::local_app_data_dir().value() / appdata_subdir / "logs" / "boot.log";
}

// Starts the program as a user does, its output and error going to `output`.
std::optional<platform::Process> start_program(
    const fs::path& program, const fs::path& output,
    std::vector<std::pair<std::string, std::string>> environment = {}) {
    auto started = platform::Process::start(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" >\"$1\" 2>&1", program.string(), output.string()},
         .set_environment = std::move(environment)});
    EXPECT_TRUE(started.has_value()) << started.error();
    if (!started) return std::nullopt;
    return std::move(*started);
}

// Waits until the program's backend thread is done: handed over, or failed to start the
// backend and set-up done.
bool settled(std::string_view appdata_subdir) {
    return wait_until(
        [&] {
            const std::string trace = read_file_if_any(boot_log_file(appdata_subdir));
            // A backend that cannot start fails before set-up is done.
            return trace.find("fastapi_thread: main_window_shown") != std::string::npos ||
                   (trace.find("fastapi_thread: spawn_failed") != std::string::npos &&
                    trace.find("shell: setup_done") != std::string::npos);
        },
        60s);
}

// Starts the program, waits until it has settled, ends it and answers what it printed.
std::string run_program_once(const fs::path& program = ORDOVAN_PROGRAM,
                             std::string_view appdata_subdir = "Ordovan") {
    TempDir dir;
    const fs::path output = dir / "output.txt";
    auto started = start_program(program, output);
    if (!started) return {};
    const bool done = settled(appdata_subdir);
    // WebEngine helpers are the program's children: end the whole tree. The backend is linked
    // to the program's life and ends with it.
    EXPECT_TRUE(platform::kill_process_tree(started->id()).has_value());
    EXPECT_TRUE(started->wait().has_value());
    EXPECT_TRUE(done) << read_file_if_any(output);
    return read_file_if_any(output);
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
    const std::string first = read_file_if_any(boot_log_file());
    // What an earlier run left, minus its last steps (so the wait above sees this run's own).
    write_file(boot_log_file(), first.substr(0, first.find("fastapi_thread: enter")));
    run_program_once();
    const std::string second = read_file_if_any(boot_log_file());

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

// The token of the backend that listens on the port, from its environment.
std::string listening_backends_token() {
    const auto holders = platform::loopback_port_holders(8001);
    if (!holders || holders->empty() || !holders->front().id) return {};
    std::istringstream environment(
        read_file_if_any(fs::path("/proc") / std::to_string(*holders->front().id) / "environ"));
    constexpr std::string_view variable = "ORDOVAN_SECURITY_TOKEN=";
    for (std::string entry; std::getline(environment, entry, '\0');) {
        if (entry.starts_with(variable)) return entry.substr(variable.size());
    }
    return {};
}

// The lines of a log without their stamps; a line without a stamp fails the test.
std::vector<std::string> unstamped_lines(const std::string& log) {
    static const std::regex stamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)$)");
    std::vector<std::string> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) {
        std::smatch match;
        EXPECT_TRUE(std::regex_match(line, match, stamped)) << line;
        lines.push_back(match[1]);
    }
    return lines;
}

bool holds(const std::vector<std::string>& lines, std::string_view line) {
    return std::ranges::find(lines, line) != lines.end();
}

TEST(OrdovanProgram, LogsHoldTheRunWithDatesNeverTheTokenAndAreTheUsersAlone) {
    const fs::path data = platform::local_app_data_dir().value() / "Ordovan";
    // Folders an earlier version left open to everyone.
    for (const char* folder : {"logs", "webview"}) {
        fs::create_directories(data / folder);
        fs::permissions(data / folder, fs::perms(0755));
    }
    fs::permissions(data, fs::perms(0755));

    TempDir dir;
    const fs::path output_file = dir / "output.txt";
    auto program = start_program(ORDOVAN_PROGRAM, output_file,
                                 {{"ORDOVAN_DEMO_PRINT_TOKEN", "1"},
                                  // One of Qt's own messages, at every start.
                                  {"QT_LOGGING_RULES", "qt.webenginecontext.info=true"}});
    ASSERT_TRUE(program);
    ASSERT_TRUE(settled("Ordovan")) << read_file_if_any(output_file);
    const std::string token = listening_backends_token();
    // The quit a system asks for: the last lines of the run are written before it ends.
    ASSERT_EQ(::kill(static_cast<pid_t>(program->id()), SIGTERM), 0);
    auto ended = std::async(std::launch::async, [&] { return program->wait(); });
    ASSERT_EQ(ended.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(ended.get(), 0);

    const std::string output = read_file_if_any(output_file);
    const std::string shell_log = read_file_if_any(data / "logs" / "ordovan.log");
    const std::string backend_log = read_file_if_any(data / "logs" / "backend.log");
    ASSERT_EQ(token.size(), commands::security_token_length);
    for (const std::string* text : {&output, &shell_log, &backend_log}) {
        EXPECT_EQ(text->find(token), std::string::npos) << *text;
    }

    const std::vector<std::string> shell_lines = unstamped_lines(shell_log);
    std::istringstream printed(output);
    int shell_lines_printed = 0;
    for (std::string line; std::getline(printed, line);) {
        // The shell's own lines; Chromium's start with "[<process>:<thread>:".
        if (!std::regex_search(line, std::regex("^\\[[A-Za-z]")) || line.starts_with("[demo]")) {
            continue;
        }
        ++shell_lines_printed;
        EXPECT_TRUE(holds(shell_lines, line)) << line << "\n" << shell_log;
    }
    EXPECT_GT(shell_lines_printed, 20);
    EXPECT_TRUE(holds(shell_lines, "[App] Arrêt demandé par le système - arrêt du backend..."));
    EXPECT_TRUE(std::ranges::any_of(shell_lines, [](const std::string& line) {
        return line.starts_with("qt.webenginecontext:");
    })) << shell_log;
    EXPECT_EQ(shell_log.find("[demo]"), std::string::npos) << shell_log;

    const std::vector<std::string> backend_lines = unstamped_lines(backend_log);
    EXPECT_TRUE(std::ranges::any_of(backend_lines, [](const std::string& line) {
        return line.starts_with("[demo] listening on 127.0.0.1:8001");
    })) << backend_log;
    // Printed on both streams, passed through and logged, hidden each time.
    EXPECT_EQ(std::ranges::count_if(
                  backend_lines,
                  [](const std::string& line) { return line.ends_with("token: ********"); }),
              2)
        << backend_log;
    EXPECT_NE(output.find("[demo] token: ********\n"), std::string::npos) << output;

    for (const fs::path& folder : {data, data / "logs", data / "webview"}) {
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all)
            << folder;
    }
    for (const char* file : {"ordovan.log", "backend.log", "boot.log"}) {
        EXPECT_EQ(fs::status(data / "logs" / file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << file;
    }
}

// Reads this run's token through a page; with ORDOVAN_TOKEN_PROBE_FILE set it keeps it there
// for the test below. The token is never printed.
TEST(TokenProbe, ReadsTheTokenThroughAPage) {
    TestPageServer server;
    server.page("/page.html", "<!DOCTYPE html><html><body>probe</body></html>");
    ShellUnderTest app("http://localhost:8001/page.html");
    ASSERT_TRUE(wait_for_page("main", QStringLiteral("http://localhost:8001/page.html")));
    const platform::Json token = run_async(
        "main", QStringLiteral("return await window.ordovanShell.invoke('get_security_token');"));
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
        tokens.push_back(read_file_if_any(dir / name));
        EXPECT_EQ(output->standard_output.find(tokens.back()), std::string::npos);
        EXPECT_EQ(output->standard_error.find(tokens.back()), std::string::npos);
    }
    EXPECT_EQ(tokens[0].size(), 43u);
    EXPECT_EQ(tokens[1].size(), 43u);
    EXPECT_NE(tokens[0], tokens[1]);
}

}  // namespace
}  // namespace ordovan::testing
