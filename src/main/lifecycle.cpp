#include "main/lifecycle.h"

#include <chrono>

#include "config/ui_state.h"
#include "main/app_settings.h"
#include "menu/menu_dispatch.h"
#include "platform/diagnostics.h"
#include "platform/local_time.h"

namespace ordovan::main {

using platform::print_out;

std::string diagnostic_time() {
    return platform::local_time_text(std::chrono::system_clock::now());
}

namespace {

void bring_forward(shell::Window& window) {
    (void)window.unminimize();
    (void)window.show();
    (void)window.set_focus();
}

// Every quit lets the backend save and stop before the process ends.
void stop_backend_and_exit(const Lifecycle& lifecycle, shell::Shell& shell) {
    lifecycle.stop_backend();
    shell.exit(0);
}

// The quit announced by `line`.
void quit_with_backend(const Lifecycle& lifecycle, shell::Shell& shell, std::string_view line) {
    print_out("{}", line);
    stop_backend_and_exit(lifecycle, shell);
}

}  // namespace

bool on_close_requested(const Lifecycle& lifecycle, shell::Shell& shell, shell::Window& window) {
    if (window.label() != main_window_label) return true;
    print_out("[Diagnostic] CloseRequested recu a {}", diagnostic_time());
    if (config::effective_close_behavior(lifecycle.ui_state_file) == "zone") {
        (void)window.unminimize();
        (void)window.hide();
        print_out("[App] Fermeture interceptée : fenêtre masquée, backend conservé");
        return false;
    }
    quit_with_backend(lifecycle, shell, "[App] Fermeture demandée - arrêt du backend...");
    // The window goes with the process.
    return false;
}

void on_window_event(std::string_view label, shell::WindowEvent event) {
    if (label != main_window_label) return;
    switch (event) {
        case shell::WindowEvent::focused:
        case shell::WindowEvent::unfocused:
            print_out("[Diagnostic] Focused={} a {}", event == shell::WindowEvent::focused,
                      diagnostic_time());
            break;
        case shell::WindowEvent::destroyed:
            print_out("[Diagnostic] Destroyed recu a {}", diagnostic_time());
            break;
    }
}

void restore_main_window(shell::Shell& shell) {
    if (const auto window = shell.find_window(main_window_label)) bring_forward(*window);
}

void on_another_launch(shell::Shell& shell) {
    print_out("[App] Nouveau lancement : fenêtre ramenée au premier plan");
    if (const auto splash = shell.find_window(splash_window_label)) {
        bring_forward(*splash);
        return;
    }
    restore_main_window(shell);
}

void on_tray_event(shell::Shell& shell, shell::TrayEvent /*click or double click*/) {
    restore_main_window(shell);
}

void on_tray_menu_click(const Lifecycle& lifecycle, shell::Shell& shell, std::string_view item_id) {
    if (item_id == "plateau_ouvrir") {
        restore_main_window(shell);
    } else if (item_id == "plateau_quitter") {
        quit_with_backend(lifecycle, shell, "[App] Quitter demande depuis la zone de notification");
    }
}

void on_menu_click(const Lifecycle& lifecycle, shell::Shell& shell, shell::Window& window,
                   std::string_view item_id) {
    // The menu has announced its quit.
    if (menu::dispatch_menu_click(window, item_id)) stop_backend_and_exit(lifecycle, shell);
}

void on_termination_requested(const Lifecycle& lifecycle, shell::Shell& shell) {
    quit_with_backend(lifecycle, shell, "[App] Arrêt demandé par le système - arrêt du backend...");
}

}  // namespace ordovan::main
