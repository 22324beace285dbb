// The ordovan program as a user starts it, and what differs between two runs.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <fstream>
#include <thread>

#include "main/security_token.h"
#include "platform/environment.h"
#include "platform/process.h"
#include "platform/paths.h"
#include "support/temp_dir.h"
#include "window/window_harness.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;

fs::path boot_log_file() {
    return platform::local_app_data_dir().value() / "Ordovan" / "logs" / "boot.log";
}

std::string contents_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts the program, waits until its set-up has run, and ends it.
void run_program_once() {
    auto program = platform::Process::start(
        {.program = ORDOVAN_PROGRAM, .output = platform::OutputMode::discard});
    ASSERT_TRUE(program.has_value()) << program.error();
    const bool traced = wait_until(
        [] { return contents_of(boot_log_file()).find("after_load_config") != std::string::npos; },
        30s);
    std::this_thread::sleep_for(500ms);
    // WebEngine helpers are the program's children: end the whole tree.
    ASSERT_TRUE(platform::kill_process_tree(program->id()).has_value());
    ASSERT_TRUE(program->wait().has_value());
    ASSERT_TRUE(traced);
}

TEST(OrdovanProgram, EachStartEmptiesTheBootTrace) {
    run_program_once();
    const std::string first = contents_of(boot_log_file());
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
    EXPECT_EQ(value.size(), main::security_token_length);
    EXPECT_EQ(value.find_first_not_of(main::security_token_alphabet), std::string::npos);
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
