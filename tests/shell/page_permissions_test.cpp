#include "shell/page_permissions.h"

#include <gtest/gtest.h>

#include "platform/diagnostics.h"

namespace ordovan::shell {
namespace {

constexpr std::string_view backend = "http://localhost:8001";

TEST(PagePermissions, TheClipboardForTheBackendsPagesAndNothingElse) {
    struct Case {
        PagePermission kind;
        std::string_view origin;
        bool granted;
    };
    const Case cases[] = {
        {PagePermission::clipboard_read, backend, true},
        {PagePermission::clipboard_write, backend, true},
        {PagePermission::clipboard_read, "http://127.0.0.1:8001", false},
        {PagePermission::clipboard_write, "https://localhost:8001", false},
        {PagePermission::clipboard_write, "http://localhost:8002", false},
        {PagePermission::clipboard_write, "ordovan://app:80", false},
        {PagePermission::notifications, backend, false},
        {PagePermission::geolocation, backend, false},
        {PagePermission::camera_and_microphone, backend, false},
        {PagePermission::screen_capture, backend, false},
        {PagePermission::pointer_lock, backend, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(permission_granted(c.kind, c.origin, backend), c.granted)
            << static_cast<int>(c.kind) << " " << c.origin;
    }
    // Without a backend origin, nobody.
    EXPECT_FALSE(permission_granted(PagePermission::clipboard_read, "", ""));
    // A page of the backend that shows a frame of another origin: the frame would get it too.
    for (const PagePermission kind :
         {PagePermission::clipboard_read, PagePermission::clipboard_write})
        EXPECT_FALSE(permission_granted(kind, backend, backend, /*frames_of_other_origins=*/true));
}

TEST(PagePermissions, EachKindRefusedIsReportedOnce) {
    platform::CapturedLines lines;
    RefusalReport report;
    report.refused(PagePermission::notifications, backend);
    report.refused(PagePermission::geolocation, "https://example.org:443");
    report.refused(PagePermission::notifications, "https://example.org:443");
    report.refused(PagePermission::geolocation, backend);
    EXPECT_EQ(lines.output(),
              (std::vector<std::string>{
                  "[Permissions] Demande refusée : notifications (http://localhost:8001) ; les "
                  "suivantes de ce type ne sont pas signalées",
                  "[Permissions] Demande refusée : géolocalisation (https://example.org:443) ; les "
                  "suivantes de ce type ne sont pas signalées"}));
}

}  // namespace
}  // namespace ordovan::shell
