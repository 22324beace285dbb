#include "windows/panel_windows.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "config/backend_endpoint.h"
#include "config/product.h"
#include "platform/percent_encoding.h"

namespace ordovan::windows {

namespace {

// Sides given with a geometry never go below this, in physical pixels.
constexpr std::int32_t smallest_side = 200;

bool is_ascii_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
    return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_unreserved(char c) {
    return is_ascii_alpha(c) || is_ascii_digit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Unreserved characters, delimiters and sub-delimiters: what a URL holds besides "%" escapes.
bool is_url_character(char c) {
    return is_unreserved(c) ||
           std::string_view(":/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

shell::WindowSpec panel_window_spec(std::string_view label, std::string url,
                                    std::span<const std::string> panel_ids) {
    shell::WindowSpec spec;
    spec.label = label;
    spec.url = std::move(url);
    spec.keeps_to_interface = true;
    spec.title = "Ordovan";
    // Its title is the main window's: a screen reader tells them apart by the panels it holds.
    spec.accessible_description = fmt::format("{} : {}", label, fmt::join(panel_ids, ", "));
    spec.inner_size = {520, 760};
    spec.menu_bar = true;
    // Shown once it stands where it belongs.
    spec.visible = false;
    return spec;
}

std::uint32_t at_least_smallest_side(std::int32_t side) {
    return static_cast<std::uint32_t>(std::max(side, smallest_side));
}

}  // namespace

bool is_panel_slot(std::string_view label) {
    return std::ranges::find(panel_slots, label) != panel_slots.end();
}

platform::Json to_json(const WindowGeometry& geometry) {
    return platform::Json::array(
        {geometry.position.x, geometry.position.y, geometry.size.width, geometry.size.height});
}

std::optional<WindowGeometry> read_geometry(shell::Window& window) {
    auto position = window.outer_position();
    if (!position) return std::nullopt;
    auto size = window.inner_size();
    if (!size) return std::nullopt;
    return WindowGeometry{*position, *size};
}

std::string encode_panel_ids(std::span<const std::string> panel_ids) {
    // The comma is not an unreserved character: it goes out as %2C like every other byte.
    return platform::percent_encoded(fmt::format("{}", fmt::join(panel_ids, ",")));
}

std::expected<void, std::string> check_url(std::string_view address) {
    for (std::size_t at = 0; at < address.size(); ++at) {
        const char c = address[at];
        if (c == '%') {
            if (at + 2 >= address.size() || !is_hex_digit(address[at + 1]) ||
                !is_hex_digit(address[at + 2])) {
                return std::unexpected(fmt::format("invalid percent-encoding at byte {}", at));
            }
        } else if (!is_url_character(c)) {
            return std::unexpected(
                fmt::format("invalid character {} at byte {}",
                            platform::Json(std::string(1, c))
                                .dump(-1, ' ', false, platform::Json::error_handler_t::replace),
                            at));
        }
    }
    const std::size_t colon = address.find(':');
    const std::string_view scheme = address.substr(0, colon);
    if (colon == std::string_view::npos || scheme.empty() || !is_ascii_alpha(scheme.front()) ||
        !std::ranges::all_of(scheme, [](char c) {
            return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
        })) {
        return std::unexpected("relative URL without a base");
    }
    const std::string_view rest = address.substr(colon + 1);
    if (!rest.starts_with("//")) return std::unexpected("URL without a host");
    const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    const std::size_t port_colon = authority.rfind(':');
    const std::string_view host = authority.substr(0, port_colon);
    if (host.empty()) return std::unexpected("empty host");
    if (port_colon != std::string_view::npos) {
        const std::string_view port = authority.substr(port_colon + 1);
        if (port.size() > 5 || !std::ranges::all_of(port, is_ascii_digit) ||
            (!port.empty() && std::stoul(std::string(port)) > 65535)) {
            return std::unexpected("invalid port number");
        }
    }
    return {};
}

std::string panel_page_address() {
    return config::backend_page("/static/panneau_detache.html");
}

std::string unknown_window(std::string_view label) {
    return fmt::format("Fenetre inconnue : {}", label);
}

std::expected<std::string, std::string> open_panel_window(
    shell::Shell& shell, std::span<const std::string> panel_ids,
    const std::optional<platform::Geometry>& geometry, const std::string& page_address) {
    if (panel_ids.empty()) return std::unexpected("Aucun panneau demande");
    const auto slot = std::ranges::find_if(
        panel_slots, [&](std::string_view label) { return shell.find_window(label) == nullptr; });
    if (slot == panel_slots.end()) {
        return std::unexpected(
            fmt::format("Les {} emplacements de fenetre sont occupes", panel_slots.size()));
    }
    std::string url = fmt::format("{}?p={}", page_address, encode_panel_ids(panel_ids));
    if (auto valid = check_url(url); !valid) {
        return std::unexpected(fmt::format("URL de panneau invalide : {}", valid.error()));
    }
    auto window = shell.create_window(panel_window_spec(*slot, std::move(url), panel_ids));
    if (!window) return std::unexpected(window.error());
    if (geometry) {
        // Placed first, so that the size counts in the pixels of the monitor it will stand on.
        // A window that refuses either still opens.
        (void)(*window)->set_outer_position({geometry->x, geometry->y});
        (void)(*window)->set_physical_inner_size(
            {at_least_smallest_side(geometry->width), at_least_smallest_side(geometry->height)});
    }
    if (auto shown = (*window)->show(); !shown) return std::unexpected(shown.error());
    return std::string(*slot);
}

std::expected<void, std::string> close_window(shell::Shell& shell, std::string_view label) {
    const auto window = shell.find_window(label);
    if (!window) return {};
    // The main window closes only by the close rules: hidden, or the backend stopped first.
    if (label == config::main_window_label) return window->request_close();
    return window->close();
}

std::expected<void, std::string> move_window(shell::Shell& shell, std::string_view label,
                                             shell::PhysicalPosition position) {
    const auto window = shell.find_window(label);
    if (!window) return std::unexpected(unknown_window(label));
    return window->set_outer_position(position);
}

std::expected<WindowGeometry, std::string> window_geometry(shell::Shell& shell,
                                                           std::string_view label) {
    const auto window = shell.find_window(label);
    if (!window) return std::unexpected(unknown_window(label));
    auto geometry = read_geometry(*window);
    if (!geometry) return std::unexpected("Geometrie indisponible");
    return *geometry;
}

std::vector<std::string> open_panel_slots(shell::Shell& shell) {
    std::vector<std::string> open;
    for (const std::string_view label : panel_slots) {
        if (shell.find_window(label)) open.emplace_back(label);
    }
    return open;
}

}  // namespace ordovan::windows
