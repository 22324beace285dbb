// What a page may use of the machine: the clipboard for the backend's own pages, nothing else.
// Every request is answered at once, and each kind refused is reported once in a run.
#pragma once

#include <mutex>
#include <set>
#include <string_view>

namespace ordovan::shell {

enum class PagePermission {
    clipboard_read,
    clipboard_write,
    notifications,
    geolocation,
    microphone,
    camera,
    camera_and_microphone,
    pointer_lock,
    screen_capture,
    screen_capture_with_sound,
};

// `page_origin` and `backend_origin` as "scheme://host:port". The engine's clipboard setting is
// the whole page's, its frames' included: while the page shows a frame of another origin
// (`frames_of_other_origins`), no script of the page may use the clipboard, so that the frame
// cannot either.
bool permission_granted(PagePermission kind, std::string_view page_origin,
                        std::string_view backend_origin, bool frames_of_other_origins = false);

// The kinds refused so far, so that each gets one diagnostic line. Safe from any thread.
class RefusalReport {
public:
    // Writes "[Permissions] ..." on standard output the first time `kind` is refused.
    void refused(PagePermission kind, std::string_view page_origin);

    // The one report of the process's run.
    static RefusalReport& of_this_run();

private:
    std::mutex lock_;
    std::set<PagePermission> reported_;
};

}  // namespace ordovan::shell
