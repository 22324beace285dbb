// The shell's start-up: what the process does before the desktop shell exists, the
// definition handed to it, and the set-up step it runs once the main window exists.
#pragma once

#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "commands/app_state.h"
#include "config/app_config.h"
#include "main/backend_supervisor.h"
#include "main/page_recovery.h"
#include "main/single_instance.h"
#include "shell/handlers.h"

namespace ordovan::main {

// Work that other parts of the shell attach to set-up.
struct SetupAttachments {
    // Fits the main window to its monitor and sets its start-up zoom.
    std::function<void(shell::Shell&, shell::Window& main)> fit_main_window;
    // Where the backend is started from; without them no backend is started.
    std::optional<LauncherSettings> backend;
};

class Application {
public:
    // Process start, up to the point where the desktop shell is built: start instant, boot
    // trace, configuration.
    // `instance`, when given, is this run's claim (see single_instance.h); it must outlive
    // the process's end.
    static Application start(std::vector<std::string> arguments = {},
                             InstanceClaim* instance = nullptr);

    // Everything the desktop shell needs, with the handlers bound to this object, which must
    // outlive the shell. Starts the backend.
    shell::AppDefinition definition(SetupAttachments attachments);

    std::expected<void, std::string> setup(shell::Shell& shell,
                                           const SetupAttachments& attachments);

    const config::AppConfig& config() const { return config_; }
    // Null until set-up has run.
    commands::AppState* state() const { return state_.get(); }
    BackendProcess& backend() { return backend_.process(); }

    // The backend is the shell's to stop from now on: it is no longer started again when it
    // ends. The backend thread leaves its watch soon after; `supervising` says when it has.
    void stop_supervising() { backend_.stand_down(); }
    bool supervising() const { return backend_.watching(); }

private:
    Application(config::AppConfig config, std::vector<std::string> arguments,
                InstanceClaim* instance);
    void stop_own_backend();
    // Before a page of the backend loads with the command channel: our backend must hold the
    // port. Otherwise the window shows why instead.
    bool backend_may_serve(shell::Shell& shell, std::string_view window_label,
                           std::string_view url);
    // Once per run; set-up starts it when the definition did not.
    void start_backend(const std::optional<LauncherSettings>& settings);

    config::AppConfig config_;
    std::vector<std::string> arguments_;
    InstanceClaim* instance_;
    std::unique_ptr<commands::AppState> state_;
    // Made at start: the backend is started with it before set-up.
    std::expected<commands::SecurityToken, std::string> token_;
    std::promise<StartUpWindows> start_up_windows_;
    std::shared_future<StartUpWindows> windows_for_backend_ =
        start_up_windows_.get_future().share();
    BackendSupervisor backend_;
    // Where this run's settings live; fixed for the run, so found once.
    config::ConfigStores config_stores_;
    std::filesystem::path ui_state_file_;
    std::unique_ptr<PageRecovery> page_recovery_;
    // The desktop shell's, from its definition: the pages' file reads wait there.
    std::shared_ptr<shell::FileHandoff> file_handoff_;
};

}  // namespace ordovan::main
