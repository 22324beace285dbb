#include "main/app_settings.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "config/backend_endpoint.h"
#include "platform/ascii_case.h"

namespace ordovan::main {

bool granted_window(std::string_view window_label) {
    return std::ranges::find(granted_windows, window_label) != granted_windows.end();
}

std::vector<std::string> granted_origins(std::string_view window_label) {
    if (!granted_window(window_label)) return {};
    return {config::backend_origin()};
}

std::string interface_url() {
    return config::backend_page("/");
}

std::string spelling_language(std::string_view language) {
    if (language == "fr") return "fr-FR";
    if (language == "en") return "en-US";
    return {};
}

bool shows_embedded_pages(std::string_view window_label) {
    return granted_window(window_label) || window_label == splash_window_label;
}

bool channel_granted(std::string_view scheme, std::string_view host, int port,
                     std::string_view window_label) {
    if (scheme == shell::embedded_scheme) {
        return host == shell::embedded_pages_host && shows_embedded_pages(window_label);
    }
    return scheme == config::backend_pages_scheme && host == config::backend_pages_host &&
           port == config::backend_port && granted_window(window_label);
}

std::string notice_page(std::string_view edition_id) {
    return fmt::format("notice_{}.html", edition_id);
}

shell::WindowSpec main_window_spec() {
    shell::WindowSpec spec;
    spec.label = main_window_label;
    spec.url = shell::embedded_page_url(placeholder_page);
    spec.title = "Ordovan";
    spec.inner_size = {1400, 900};
    spec.centered = true;
    spec.visible = false;
    spec.decorations = false;
    spec.menu_bar = true;
    spec.native_file_drop = false;
    spec.watch_responsiveness = true;
    spec.keeps_to_interface = true;
    return spec;
}

std::string policy_with_nonce(std::string_view nonce) {
    return fmt::format(
        "default-src 'self'; script-src 'nonce-{0}'; style-src 'self' 'nonce-{0}' 'unsafe-inline'; "
        "img-src 'self' data: blob: {1}; connect-src 'self' {1} ws://{2}:{3}; "
        "font-src 'self' data:",
        nonce, config::backend_origin(), config::backend_pages_host, config::backend_port);
}

std::string prepare_embedded_page(std::string_view html, std::string_view nonce) {
    std::string page;
    page.reserve(html.size() + 512);
    for (size_t from = 0;;) {
        const size_t at = html.find(nonce_placeholder, from);
        page.append(html.substr(from, at - from));
        if (at == std::string_view::npos) break;
        page.append(nonce);
        from = at + nonce_placeholder.size();
    }
    const std::string meta = fmt::format(
        R"(<meta http-equiv="Content-Security-Policy" content="{}">)", policy_with_nonce(nonce));
    const std::string lowered = platform::ascii_lowercase(page);
    // "<head" followed by ">" or an attribute, not "<header".
    size_t head = lowered.find("<head");
    while (head != std::string::npos && head + 5 < lowered.size() && lowered[head + 5] != '>' &&
           !std::isspace(static_cast<unsigned char>(lowered[head + 5]))) {
        head = lowered.find("<head", head + 5);
    }
    if (head != std::string::npos) {
        const size_t end = lowered.find('>', head);
        page.insert(end == std::string::npos ? page.size() : end + 1, meta);
    } else {
        page.insert(0, meta);
    }
    return page;
}

}  // namespace ordovan::main
