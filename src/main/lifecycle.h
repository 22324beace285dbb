// What closing the main window does, what the notification-area icon does, the ways the user
// or the system quits, and the diagnostic lines about the main window's life. Every quit stops
// the backend (asking it first, see backend_shutdown.h) before the process ends with status 0.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "main/backend_process.h"
#include "shell/handlers.h"

namespace ordovan::main {

struct Lifecycle {
    // Where the close behaviour is read, afresh at every close.
    std::filesystem::path ui_state_file;
    // Stops the backend before the process ends.
    std::function<void()> stop_backend;
};

// Answers whether the window may close. The main window under "zone" is hidden instead;
// under "quitter" the backend is stopped and the process ends with status 0.
bool on_close_requested(const Lifecycle& lifecycle, shell::Shell& shell, shell::Window& window);

void on_window_event(std::string_view label, shell::WindowEvent event);
void on_tray_event(shell::Shell& shell, shell::TrayEvent event);
void on_tray_menu_click(const Lifecycle& lifecycle, shell::Shell& shell, std::string_view item_id);
// A click on an item of a window's menu bar (see menu_dispatch.h); `quit` stops the backend and
// ends the process.
void on_menu_click(const Lifecycle& lifecycle, shell::Shell& shell, shell::Window& window,
                   std::string_view item_id);
// The system asks the process to end (a termination signal, the end of the session): the same
// as "Quitter" in the notification area.
void on_termination_requested(const Lifecycle& lifecycle, shell::Shell& shell);

// A later launch asked this shell to show itself: the splash while it is up (start-up, or a
// failed start), the main window otherwise.
void on_another_launch(shell::Shell& shell);

// Brings the main window back: unminimized, shown, focused; failures are ignored.
void restore_main_window(shell::Shell& shell);

// The current local time as the diagnostic lines show it.
std::string diagnostic_time();

}  // namespace ordovan::main
