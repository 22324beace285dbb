/*
 * Joins the rows of six command groups into one table, and words the answer for a command that
 * failed unexpectedly.
 */
#include "commands/page_api/page_interface.h"

#include <vector>

#include <fmt/format.h>

#include "commands/page_api/groups.h"

namespace ordovan::commands::page_api {

std::span<const CommandRow> page_interface_table() {
    // Built once, on the first call, and never changed afterwards, so the returned span stays
    // valid for later callers.
    static const std::vector<CommandRow> rows = [] {
        std::vector<CommandRow> joined;
        for (std::span<const CommandRow> group :
             {app_rows(), file_rows(), window_rows(), opener_rows(), dialog_rows(), event_rows()}) {
            joined.insert(joined.end(), group.begin(), group.end());
        }
        return joined;
    }();
    return rows;
}

std::string unforeseen_failure(std::string_view method, std::string_view reason) {
    if (reason.empty()) return fmt::format("{} failed", method);
    return fmt::format("{} failed: {}", method, reason);
}

}  // namespace ordovan::commands::page_api
