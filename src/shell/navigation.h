// Where the shell's windows may take their pages, and what a page may open in a new window:
// every window stays on the backend's interface and the pages compiled into the program; a
// link that leads elsewhere goes to the system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell/handlers.h"

namespace ordovan::shell {

// An address as the web view parsed it.
struct PageAddress {
    std::string text;    // the whole address
    std::string scheme;  // lower case, without ":"
    std::string host;    // lower case
    int port = 0;        // the address's own, or its scheme's default; 0 for schemes with none

    bool same_origin(const PageAddress& other) const {
        return scheme == other.scheme && host == other.host && port == other.port;
    }
};

// The port of an address of `scheme` that names none: 80 for http and ws, 443 for https and wss,
// 0 for the others.
int default_port(std::string_view scheme);

// How a navigation came about, as the web view tells it.
enum class NavigationKind { link, typed, form, back_forward, reload, redirect, other };

enum class NavigationVerdict {
    allow,
    // A page of the backend's origin that will get the command channel: only once the
    // backend is known to hold its port.
    allow_if_backend_trusted,
    // The window keeps its page.
    cancel,
    // The window keeps its page; the address goes to the system's browser.
    open_with_system,
};

struct NavigationRequest {
    PageAddress to;
    NavigationKind kind = NavigationKind::other;
    bool main_frame = true;
    std::string_view window_label;
    // The window shows the backend's interface (WindowSpec::keeps_to_interface).
    bool keeps_to_interface = true;
};

// The embedded pages load only as the shell's own loads and reloads, never from a page; other
// frames go anywhere. The page of a window of the interface stays on the embedded pages and the
// backend's origin, and a link it follows to a web or mail address goes to the system instead.
// A page of the backend's origin that gets the command channel loads once the backend is known
// to hold its port.
NavigationVerdict judge_navigation(const NavigationRequest& request, const PageAddress& backend,
                                   const ChannelGrant& grant);

enum class NewWindowVerdict {
    shell_window,  // a window of the shell, without the command channel
    open_with_system,
    refuse,
};

// Whether a frame showing `frame` in a page of the backend's origin is of another origin: not
// the backend's, nor a document that takes its parent's origin (about:blank, about:srcdoc), nor
// a blob the backend's page made (a "blob:" address has its maker's origin inside).
bool frame_of_another_origin(const PageAddress& frame, const PageAddress& backend);

// Whether a request to `to` would reach the port the backend answers on: the backend's origin,
// and the same port of the loopback by any name or scheme the engine speaks there.
bool reaches_backend_port(const PageAddress& to, const PageAddress& backend);

// What `window.open` and `target=_blank` to `to` become.
NewWindowVerdict judge_new_window(const PageAddress& to, const PageAddress& backend);

// The window a page opens: its label is the first free of "fenetre-1", "fenetre-2"...; it has
// the size the page asks for, or this one.
std::string new_window_label(const std::vector<std::string>& taken);
inline constexpr LogicalSize new_window_size{1100, 750};

}  // namespace ordovan::shell
