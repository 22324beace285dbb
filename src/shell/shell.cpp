#include "shell/shell.h"
#include "shell/handlers.h"

#include <fmt/format.h>

namespace ordovan::shell {

std::string embedded_page_url(std::string_view page_name) {
    return fmt::format("{}://{}/{}", embedded_scheme, embedded_pages_host, page_name);
}

std::string handed_file_url(std::string_view name) {
    return fmt::format("{}://{}/{}", embedded_scheme, handed_files_host, name);
}

std::string not_found_answer(CallTarget target, std::string_view name) {
    if (target == CallTarget::page_interface) {
        return fmt::format("{} is not a method of the shell's page interface", name);
    }
    return fmt::format("command {} not found", name);
}

void Reply::resolve(const platform::Json& value) const {
    // Invalid UTF-8 in a value cannot reach the page as JSON; it becomes the error instead.
    auto text = platform::to_compact_json(value);
    if (text) {
        (*sender_)(true, std::move(*text));
    } else {
        (*sender_)(false, text.error());
    }
}

void Reply::reject(std::string_view error) const {
    (*sender_)(false, std::string(error));
}

}  // namespace ordovan::shell
