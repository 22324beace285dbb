// A notice page: what the shell shows in a window whose page could not be shown (a port held by
// another program, a page that keeps stopping, a backend that keeps ending), with a button to
// try again. Its texts travel in the address, so the page itself is the same for every notice.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::shell {

struct Notice {
    // What the button does: load `target` in the window, or ask the shell to start the
    // backend again.
    enum class Action { load, restart_backend };

    std::string language;  // "fr" or "en"
    std::string title;
    std::string message;
    std::string details;  // shown as preformatted text; none when empty
    std::string button;   // no button when empty
    Action action = Action::load;
    std::string target;
};

// The address of the embedded notice page `page_name` showing `notice`.
std::string notice_url(std::string_view page_name, const Notice& notice);

}  // namespace ordovan::shell
