// Detached panel windows: four slots, each a window showing the backend's panel page for the
// panels it was opened with. A slot is taken exactly while a window of its label exists; nothing
// else is kept.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/arguments.h"
#include "platform/json.h"
#include "shell/shell.h"

namespace ordovan::windows {

inline constexpr std::array<std::string_view, 4> panel_slots{"panneau-1", "panneau-2", "panneau-3",
                                                             "panneau-4"};

// The backend's page for detached panels; its query key `p` lists the panels.
std::string panel_page_address();

bool is_panel_slot(std::string_view label);

// A window's outer top-left corner and inner size, in physical pixels.
struct WindowGeometry {
    shell::PhysicalPosition position;
    shell::PhysicalSize size;
    bool operator==(const WindowGeometry&) const = default;
};

// [x, y, largeur, hauteur], all integers.
platform::Json to_json(const WindowGeometry& geometry);

// Nothing when either the position or the size cannot be read.
std::optional<WindowGeometry> read_geometry(shell::Window& window);

// The panel ids joined with "," and percent-encoded byte by byte: only ASCII letters, digits
// and "-", ".", "_", "~" stay as they are.
std::string encode_panel_ids(std::span<const std::string> panel_ids);

// Checks that an address is an absolute URL with a host, made only of the characters a URL may
// hold; the reason when it is not.
std::expected<void, std::string> check_url(std::string_view address);

// The failure of an operation on a label that has no window.
std::string unknown_window(std::string_view label);

// Opens the panels in the first free slot and answers its label. With a geometry, the window
// takes its position and its size (each side at least 200 physical pixels).
std::expected<std::string, std::string> open_panel_window(
    shell::Shell& shell, std::span<const std::string> panel_ids,
    const std::optional<platform::Geometry>& geometry,
    const std::string& page_address = panel_page_address());

// Closing a label that has no window succeeds.
std::expected<void, std::string> close_window(shell::Shell& shell, std::string_view label);
std::expected<void, std::string> move_window(shell::Shell& shell, std::string_view label,
                                             shell::PhysicalPosition position);
std::expected<WindowGeometry, std::string> window_geometry(shell::Shell& shell,
                                                           std::string_view label);
// The occupied slots, in slot order.
std::vector<std::string> open_panel_slots(shell::Shell& shell);

}  // namespace ordovan::windows
