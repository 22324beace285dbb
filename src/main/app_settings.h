// Settings compiled into the program: identity, icons, windows, the content security policy
// of the embedded pages and the pages that may use the command channel.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/product.h"
#include "shell/shell.h"

namespace ordovan::main {

using config::app_name;
using config::app_version;
inline constexpr std::string_view app_identifier = "com.ordovan.app";
inline constexpr std::string_view app_description =
    "Ordovan - Advanced Isotopic Analysis and Geographic Tracing";
inline constexpr std::string_view app_organization = "Ordovan";
// Those of the program's icons that the window system takes for a window: Windows its .ico
// (the small and large sizes of every scale), X11 the sizes up to 128 pixels. Decoding the
// others would only hold the first windows back.
#ifdef _WIN32
inline constexpr std::array<std::string_view, 1> window_icons{"icons/icon.ico"};
#else
inline constexpr std::array<std::string_view, 2> window_icons{"icons/32x32.png",
                                                              "icons/128x128.png"};
#endif
inline constexpr std::string_view tray_icon = "icons/icon.png";

using config::main_window_label;
using config::splash_window_label;
inline constexpr std::string_view placeholder_page = "index.html";

// Remote pages may use the command channel only from the backend's origin, and only in these
// windows.
inline constexpr std::array<std::string_view, 5> granted_windows{
    "main", "panneau-1", "panneau-2", "panneau-3", "panneau-4",
};

// The backend's interface, loaded into the main window once the backend is ready.
std::string interface_url();

// The notice page of the edition (see shell/notice.h).
std::string notice_page(std::string_view edition_id);
// Whether pages of the backend's origin get the command channel in this window.
bool granted_window(std::string_view window_label);

// The origins whose pages may use the command channel in this window, as a page writes its
// own origin ("http://localhost:8001").
std::vector<std::string> granted_origins(std::string_view window_label);

// The windows the shell shows its own pages in: the splash, and the main window and the panel
// windows when their page cannot be shown (a notice).
bool shows_embedded_pages(std::string_view window_label);

// The embedded pages of the program in the windows that show them, and remote pages from a
// granted origin of the window.
bool channel_granted(std::string_view scheme, std::string_view host, int port,
                     std::string_view window_label);

// The spelling dictionary of text fields for the configured language ("fr" or "en"): one of
// the dictionaries built beside the program (see cmake/dictionaries.cmake); none for another.
std::string spelling_language(std::string_view language);

// The main window as built: hidden, frameless, showing the placeholder page.
shell::WindowSpec main_window_spec();

// The placeholder in every embedded page that receives this load's nonce.
inline constexpr std::string_view nonce_placeholder = "__ORDOVAN_NONCE__";

// The embedded pages' own policy, with the load's nonce: scripts and styles of the page itself,
// each inline element carrying the nonce; nothing a page could add runs.
std::string policy_with_nonce(std::string_view nonce);

// The page as served: its nonce placeholders filled and the policy placed first in <head>.
std::string prepare_embedded_page(std::string_view html, std::string_view nonce);

}  // namespace ordovan::main
