// A notice page: what the shell shows in a window whose page could not be shown (a port held by
// another program, a page that keeps stopping, a backend that keeps ending), with a button to
// try again. The shell keeps each notice it shows under a name nobody can guess, which the
// page's address carries; the page is filled with its notice when it is served, so nothing a
// notice says, nor where its button leads, comes from its address.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

// The notices shown in this run, the latest ones kept. Safe from any thread.
class NoticeBoard {
public:
    // The name the notice is kept under; empty when the system gave no random bytes.
    std::string post(Notice notice);
    std::optional<Notice> find(std::string_view name) const;

    // The one board of the process's run.
    static NoticeBoard& of_this_run();

private:
    // More than every window shows at once, with their reloads.
    static constexpr std::size_t kept_at_most = 64;

    mutable std::mutex lock_;
    std::deque<std::pair<std::string, Notice>> notices_;
};

// The address of the embedded notice page `page_name` showing `notice`, which is posted to the
// run's board.
std::string notice_url(std::string_view page_name, Notice notice);

// Where the notice page's template receives its notice, as JSON.
inline constexpr std::string_view notice_placeholder = "__ORDOVAN_NOTICE__";

// The notice page's html with the notice that the address query `query` names filled in (JSON
// that is safe inside a <script> element), or `null` for a name the board does not hold.
std::string with_notice(std::string_view html, std::string_view query, const NoticeBoard& board);

}  // namespace ordovan::shell
