#include "shell/navigation.h"

#include <algorithm>

#include <fmt/format.h>

#include "shell/opener.h"
#include "shell/shell.h"

namespace ordovan::shell {

namespace {

// Addresses that the system opens rather than the shell: the ones a page may hand to the
// system's opener.
bool system_address(const PageAddress& address) {
    return check_openable(address.text).has_value();
}

}  // namespace

int default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return 0;
}

NavigationVerdict judge_navigation(const NavigationRequest& request, const PageAddress& backend,
                                   const ChannelGrant& grant) {
    if (request.to.scheme == embedded_scheme) {
        // The shell's own pages show where the shell loads them, and reload there; no page
        // leads anywhere to them, nor embeds them.
        const bool shells_own = request.main_frame && (request.kind == NavigationKind::typed ||
                                                       request.kind == NavigationKind::reload);
        return shells_own ? NavigationVerdict::allow : NavigationVerdict::cancel;
    }
    if (!request.main_frame) return NavigationVerdict::allow;
    const PageAddress& to = request.to;
    if (to.same_origin(backend)) {
        const bool granted =
            grant.granted && grant.granted(to.scheme, to.host, to.port, request.window_label);
        return granted ? NavigationVerdict::allow_if_backend_trusted : NavigationVerdict::allow;
    }
    if (!request.keeps_to_interface) return NavigationVerdict::allow;
    if (request.kind == NavigationKind::link && system_address(to)) {
        return NavigationVerdict::open_with_system;
    }
    return NavigationVerdict::cancel;
}

namespace {

// An origin as the engine writes it ("http://localhost:8001"): without its scheme's default
// port, an IPv6 host in brackets.
std::string serialized_origin(const PageAddress& address) {
    const std::string host =
        address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    if (address.port == default_port(address.scheme)) {
        return fmt::format("{}://{}", address.scheme, host);
    }
    return fmt::format("{}://{}:{}", address.scheme, host, address.port);
}

}  // namespace

bool frame_of_another_origin(const PageAddress& frame, const PageAddress& backend) {
    if (frame.scheme == "about") return false;
    // A blob's address holds the origin of the page that made it.
    if (frame.scheme == "blob") {
        return !frame.text.starts_with(fmt::format("blob:{}/", serialized_origin(backend)));
    }
    return !frame.same_origin(backend);
}

namespace {

// A host the engine reaches on this machine's loopback, whatever listens there: the names of
// "localhost" (which the engine resolves itself, subdomains included), the whole 127.0.0.0/8,
// the unspecified address and the IPv6 loopback, IPv4-mapped forms included.
bool loopback_host(std::string_view host) {
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    if (host.ends_with('.')) host.remove_suffix(1);
    if (host == "localhost" || host.ends_with(".localhost")) return true;
    if (host == "::1" || host == "0.0.0.0") return true;
    if (host.starts_with("::ffff:")) {
        host.remove_prefix(7);
        if (host.starts_with("7f")) return true;
    }
    return host.starts_with("127.") &&
           std::ranges::all_of(host, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

bool reaches_backend_port(const PageAddress& to, const PageAddress& backend) {
    constexpr std::string_view schemes[] = {"http", "https", "ws", "wss"};
    const bool loopback = to.host == backend.host || loopback_host(to.host);
    return to.port == backend.port && loopback &&
           std::ranges::find(schemes, to.scheme) != std::end(schemes);
}

NewWindowVerdict judge_new_window(const PageAddress& to, const PageAddress& backend) {
    if (to.same_origin(backend)) return NewWindowVerdict::shell_window;
    if (system_address(to)) return NewWindowVerdict::open_with_system;
    return NewWindowVerdict::refuse;
}

std::string new_window_label(const std::vector<std::string>& taken) {
    for (int number = 1;; ++number) {
        std::string label = fmt::format("fenetre-{}", number);
        if (std::ranges::find(taken, label) == taken.end()) return label;
    }
}

}  // namespace ordovan::shell
