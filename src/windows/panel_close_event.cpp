#include "windows/panel_close_event.h"

#include "config/product.h"
#include "windows/panel_windows.h"

namespace ordovan::windows {

void announce_panel_closing(shell::Shell& shell, shell::Window& window) {
    if (!is_panel_slot(window.label())) return;
    const auto geometry = read_geometry(window);
    const platform::Json payload = {
        {"label", window.label()},
        {"geometrie", geometry ? to_json(*geometry) : platform::Json(nullptr)},
    };
    if (const auto main_window = shell.find_window(config::main_window_label)) {
        (void)main_window->emit_event(panel_closed_event, payload);
    }
}

}  // namespace ordovan::windows
