#include "shell/page_api/opener.h"

#include <regex>

#include <fmt/format.h>

namespace ordovan::shell::page_api {

std::expected<void, std::string> check_openable(std::string_view address) {
    static const std::regex openable(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
    if (std::regex_search(address.begin(), address.end(), openable)) return {};
    return std::unexpected(fmt::format(
        "refused to open '{}': only mailto:, tel:, http:// and https:// addresses are opened",
        address));
}

}  // namespace ordovan::shell::page_api
