/*
 * Builds the refusals as plain English text with the given names or numbers filled in. Nothing is
 * logged or changed here; the caller decides where the text goes, as UiThread::call does when it
 * returns shell_closing as its error.
 */
#include "shell/refusals.h"

#include <fmt/format.h>

namespace ordovan::shell::refusal {

std::string window_closed(std::string_view label) {
    return fmt::format("window {} is closed", label);
}

std::string shell_closing() {
    return "the shell is closing";
}

std::string window_exists(std::string_view label) {
    return fmt::format("a window with the label `{}` already exists", label);
}

std::string no_menu_item(std::string_view item_id) {
    return fmt::format("no menu item {}", item_id);
}

std::string zoom_out_of_range(double asked, double kept) {
    // Asked for 7.5 while 1.5 is kept, it ends with "it stays 1.5".
    return fmt::format("zoom factor {} outside the web view's range; it stays {}", asked, kept);
}

std::string system_could_not_open(std::string_view address, std::string_view why) {
    // Without a reason the sentence ends at the address, so no colon is left dangling.
    if (why.empty()) return fmt::format("the system could not open '{}'", address);
    return fmt::format("the system could not open '{}': {}", address, why);
}

std::string resource_missing(std::string_view path) {
    return fmt::format("the program lacks its resource {}", path);
}

std::string channel_not_granted() {
    return "command channel not available to this page";
}

std::string invalid_arguments(std::string_view why) {
    return fmt::format("invalid arguments: {}", why);
}

}  // namespace ordovan::shell::refusal
