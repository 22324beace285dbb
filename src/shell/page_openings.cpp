#include "shell/page_openings.h"

#include <fmt/format.h>

namespace ordovan::shell {

namespace {

// Addresses in refusals: a data address may be megabytes long.
std::string_view shown(std::string_view address) {
    return address.substr(0, 200);
}

}  // namespace

std::expected<void, std::string> PageOpenings::take(std::string_view address, bool user_initiated,
                                                    RateBudget::Clock::time_point now) {
    if (!user_initiated) {
        return std::unexpected(fmt::format(
            "refused to open '{}': only a click or a key press of the user opens it", shown(address)));
    }
    if (!budget_.take(now)) {
        return std::unexpected(
            fmt::format("refused to open '{}': the page opened {} windows or addresses within {} s",
                        shown(address), page_openings_at_most, page_openings_period.count()));
    }
    return {};
}

}  // namespace ordovan::shell
