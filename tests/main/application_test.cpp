#include "main/application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "config/app_config.h"
#include "main/app_settings.h"
#include "main/backend_shutdown.h"
#include "platform/diagnostics.h"
#include "support/recording_shell.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "support/unused_port.h"

namespace ordovan::main {
namespace {

using platform::CapturedLines;
using testing::IsolatedUserFolders;
using testing::read_file;
using testing::RecordingShell;
using testing::TempDir;
using testing::write_file;

class StartUp : public ::testing::Test {
protected:
    IsolatedUserFolders folders;
    RecordingShell shell;
    std::optional<Application> application;

    void SetUp() override {
        application.emplace(Application::start());
        ASSERT_TRUE(shell.create_window(main_window_spec()).has_value());
    }
};

TEST_F(StartUp, OpensTheSplashBrandsTheMainWindowAndCreatesTheToken) {
    CapturedLines lines;
    ASSERT_TRUE(application->setup(shell, {}).has_value());

    auto splash = shell.recording_window("splashscreen");
    ASSERT_NE(splash, nullptr);
    const shell::WindowSpec& spec = splash->spec();
    EXPECT_EQ(spec.url, "ordovan://app/splash_ordovan.html");
    EXPECT_EQ(spec.title, "Ordovan");
    EXPECT_EQ(spec.inner_size, (shell::LogicalSize{500, 400}));
    EXPECT_FALSE(spec.resizable);
    EXPECT_FALSE(spec.decorations);
    EXPECT_TRUE(spec.centered && spec.visible && spec.focused && !spec.skip_taskbar);
    EXPECT_EQ(shell.recording_window("main")->actions(), std::vector<std::string>{"title:Ordovan"});

    ASSERT_NE(application->state(), nullptr);
    EXPECT_EQ(application->state()->security_token.value().size(), 43u);
    const auto output = lines.output();
    ASSERT_GE(output.size(), 2u);
    EXPECT_EQ(output[0], "[Splash] Chargement : splash_ordovan.html");
    EXPECT_EQ(output[1], "[Security] Token de securite genere");
}

TEST_F(StartUp, TitleFailureIsReportedAndStartUpGoesOn) {
    shell.recording_window("main")->fail_with = "refused";
    CapturedLines lines;
    ASSERT_TRUE(application->setup(shell, {}).has_value());
    EXPECT_EQ(lines.output().at(1), "[Edition] Echec set_title fenetre principale : refused");
    EXPECT_NE(application->state(), nullptr);
}

TEST_F(StartUp, SplashFailureEndsStartUp) {
    shell.refuse_windows = "no display";
    auto done = application->setup(shell, {});
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error(), "no display");
    EXPECT_EQ(application->state(), nullptr);
}

// The backend starts from the attached settings with the run's token and configuration, tells
// the splash set-up made, and is recorded as the application's backend.
TEST_F(StartUp, AttachmentsReceiveTheMainWindowAndTheBackendInputs) {
    TempDir program;
    const testing::RefusingPort nobody_answers;
    LauncherSettings backend{program.path(), {"be-triple", "be"}, "ordovan", {}, {}};
    backend.endpoint.port = nobody_answers.port();
    backend.timings.ready_attempts = 1;
    backend.timings.pause_after_attempt = std::chrono::milliseconds(1);
#ifndef _WIN32
    // Writes down what it was given, then runs until ended. A POSIX script: on Windows nothing
    // is found to start.
    write_file(program / "binaries/backend/be-triple",
               "#!/bin/sh\n{ echo \"token=$ORDOVAN_SECURITY_TOKEN\"; "
               "echo \"network=$ORDOVAN_NETWORK_MODE\"; } > given.partial && mv given.partial "
               "given.txt\nexec sleep 60\n");
    std::filesystem::permissions(program / "binaries/backend/be-triple",
                                 std::filesystem::perms::owner_all);
#endif
    std::vector<std::string> fitted;
    SetupAttachments attachments{
        .fit_main_window = [&](shell::Shell&,
                               shell::Window& main) { fitted.push_back(main.label()); },
        .backend = backend,
    };
    ASSERT_TRUE(application->setup(shell, attachments).has_value());

    EXPECT_EQ(fitted, std::vector<std::string>{"main"});
    // Nothing answers ready: the launch ends on the splash's error.
    const auto splash = shell.recording_window("splashscreen");
    const auto ended = [&splash] {
        const std::vector<std::string> told = splash->actions();
        return !told.empty() && told.back().starts_with("emit:loading-error:");
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(ended());
    EXPECT_EQ(splash->actions().front(), R"(emit:set-language:"fr")");
#ifndef _WIN32
    EXPECT_EQ(read_file(program / "binaries/backend/given.txt"),
              "token=" + application->state()->security_token.value() + "\nnetwork=standard\n");
    BackendProcess& recorded = application->backend();
    {
        std::scoped_lock lock(recorded.lock);
        EXPECT_TRUE(recorded.process.has_value());
    }
    end_backend_now(recorded);
#endif
}

TEST(StartUpMenu, MenuBarInTheLanguageLoadedAtStartAndClicksDispatched) {
    IsolatedUserFolders folders;
    ASSERT_TRUE(config::save_config(config::config_stores(), {"en", "standard"}).has_value());
    CapturedLines lines;
    Application application = Application::start();
    const shell::AppDefinition definition = application.definition({});

    // The tests run without an edition manifest, so every module is enabled.
    ASSERT_EQ(definition.menu.size(), 18u);
    EXPECT_EQ(definition.menu[0].title, "File");
    EXPECT_EQ(definition.menu[17].title, "Help");
    EXPECT_TRUE(definition.main_window.menu_bar);
    // So do the notification area's messages about downloads.
    EXPECT_EQ(definition.download_texts.saved, "File saved: ");
    EXPECT_EQ(definition.download_texts.title, "Ordovan");

    RecordingShell shell;
    auto main = shell.create_window(definition.main_window).value();
    ASSERT_TRUE(definition.handlers.menu_click);
    definition.handlers.menu_click(shell, *main, "save");
    EXPECT_EQ(shell.recording_window("main")->actions(),
              std::vector<std::string>{"eval:if (window.menuHandlers) window.menuHandlers.save()"});
}

TEST(StartUpDefinition, WhatTheWindowsOfPagesAreGiven) {
    IsolatedUserFolders folders;
    folders.environment().unset("ORDOVAN_DEVTOOLS");
    ASSERT_TRUE(config::save_config(config::config_stores(), {"en", "standard"}).has_value());
    const shell::AppDefinition definition = Application::start().definition({});
    EXPECT_EQ(definition.interface_url, "http://localhost:8001/");
    EXPECT_FALSE(definition.developer_tools);
    EXPECT_EQ(definition.spelling_language, "en-US");
    EXPECT_TRUE(Application::start({"--devtools"}).definition({}).developer_tools);
    folders.environment().set("ORDOVAN_DEVTOOLS", std::string("1"));
    EXPECT_TRUE(Application::start().definition({}).developer_tools);
}

TEST(SpellingLanguage, TheDictionaryOfEachConfiguredLanguage) {
    EXPECT_EQ(spelling_language("fr"), "fr-FR");
    EXPECT_EQ(spelling_language("en"), "en-US");
    EXPECT_EQ(spelling_language("de"), "");
}

TEST(ChannelGrant, EmbeddedPagesAndTheBackendsOriginInGrantedWindows) {
    struct Case {
        std::string_view scheme, host;
        int port;
        std::string_view window;
        bool granted;
    };
    const Case cases[] = {
        {"http", "localhost", 8001, "main", true},
        {"http", "localhost", 8001, "panneau-4", true},
        {"http", "localhost", 9999, "main", false},
        {"http", "localhost", 80, "main", false},
        {"https", "localhost", 8001, "main", false},
        {"ws", "localhost", 8001, "panneau-1", false},
        {"http", "127.0.0.1", 8001, "main", false},
        {"http", "localhost.example", 8001, "main", false},
        {"http", "LOCALHOST", 8001, "main", false},
        {"http", "localhost", 8001, "splashscreen", false},
        {"http", "localhost", 8001, "panneau-5", false},
        {"ordovan", "app", 80, "splashscreen", true},
        {"ordovan", "app", 80, "main", true},
        {"ordovan", "app", 80, "panneau-3", true},
        // A window a page opened never shows the shell's pages with the channel.
        {"ordovan", "app", 80, "fenetre-1", false},
        {"ordovan", "app", 80, "anything", false},
        {"ordovan", "files", 80, "main", false},
        {"file", "", 80, "main", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channel_granted(c.scheme, c.host, c.port, c.window), c.granted)
            << c.scheme << "://" << c.host << ":" << c.port << " in " << c.window;
    }
    EXPECT_EQ(granted_origins("panneau-2"), std::vector<std::string>{"http://localhost:8001"});
    EXPECT_TRUE(granted_origins("splashscreen").empty());
}

TEST(EmbeddedPages, PolicyFirstInHeadAndNoncesFilled) {
    const std::string page = prepare_embedded_page(
        "<html><header></header><HEAD lang=\"fr\"><style nonce=\"__ORDOVAN_NONCE__\">"
        "</style></HEAD><body nonce=\"__ORDOVAN_NONCE__\"></body></html>",
        "abc");
    EXPECT_EQ(page,
              "<html><header></header><HEAD lang=\"fr\"><meta http-equiv=\"Content-Security-"
              "Policy\" content=\"" +
                  policy_with_nonce("abc") +
                  "\"><style nonce=\"abc\"></style></HEAD><body nonce=\"abc\"></body></html>");
    // Only the page's own inline elements run or style it.
    const std::string policy = policy_with_nonce("abc");
    EXPECT_NE(policy.find("script-src 'nonce-abc';"), std::string::npos) << policy;
    EXPECT_NE(policy.find("style-src 'self' 'nonce-abc' 'unsafe-inline';"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos);
    EXPECT_TRUE(prepare_embedded_page("<p>bare</p>", "n").starts_with("<meta http-equiv="));
}

}  // namespace
}  // namespace ordovan::main
