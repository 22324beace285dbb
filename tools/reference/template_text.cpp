/*
 * Replaces each named placeholder in turn, failing at the first that is absent or repeated.
 */
#include "template_text.h"

#include <fmt/format.h>

namespace ordovan::reference {

std::expected<std::string, std::string> fill_template(std::string text, const Fillings& fillings) {
    for (const auto& [name, filling] : fillings) {
        const std::string placeholder = fmt::format("@{}@", name);
        const std::size_t at = text.find(placeholder);
        // The second search also sees earlier fillings, so a filling must not contain a later
        // placeholder.
        if (at == std::string::npos || text.find(placeholder, at + 1) != std::string::npos) {
            return std::unexpected(fmt::format("the template needs {} once", placeholder));
        }
        text.replace(at, placeholder.size(), filling);
    }
    return text;
}

}  // namespace ordovan::reference
