/*
 * Decides whether a page may open something by two checks in order: the user's gesture, then the
 * budget of recent openings. Each failed check returns its own refusal text, which quotes the
 * address as shown() gives it.
 */
#include "shell/page_openings.h"

#include <fmt/format.h>

#include "platform/diagnostics.h"

namespace ordovan::shell {

namespace {

// Addresses in refusals, which the log shows too.
std::string shown(std::string_view address) {
    return platform::line_excerpt(address);
}

}  // namespace

std::expected<void, std::string> PageOpenings::take(std::string_view address, bool user_initiated,
                                                    RateBudget::Clock::time_point now) {
    if (!user_initiated) {
        return std::unexpected(
            fmt::format("refused to open '{}': only a click or a key press of the user opens it",
                        shown(address)));
    }
    // Asked only after the gesture check, so that an opening without a click leaves the budget
    // untouched.
    if (!budget_.take(now)) {
        return std::unexpected(
            fmt::format("refused to open '{}': the page opened {} windows or addresses within {} s",
                        shown(address), page_openings_at_most, page_openings_period.count()));
    }
    return {};
}

}  // namespace ordovan::shell
