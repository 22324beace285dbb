#include "shell/page_permissions.h"

#include "platform/diagnostics.h"

namespace ordovan::shell {

namespace {

std::string_view name_of(PagePermission kind) {
    switch (kind) {
        case PagePermission::clipboard_read:
            return "lecture du presse-papiers";
        case PagePermission::clipboard_write:
            return "écriture du presse-papiers";
        case PagePermission::notifications:
            return "notifications";
        case PagePermission::geolocation:
            return "géolocalisation";
        case PagePermission::microphone:
            return "microphone";
        case PagePermission::camera:
            return "caméra";
        case PagePermission::camera_and_microphone:
            return "caméra et microphone";
        case PagePermission::pointer_lock:
            return "verrouillage du pointeur";
        case PagePermission::screen_capture:
            return "capture d'écran";
        case PagePermission::screen_capture_with_sound:
            return "capture d'écran et du son";
    }
    return "inconnue";
}

}  // namespace

bool permission_granted(PagePermission kind, std::string_view page_origin,
                        std::string_view backend_origin, bool frames_of_other_origins) {
    const bool clipboard =
        kind == PagePermission::clipboard_read || kind == PagePermission::clipboard_write;
    return clipboard && !frames_of_other_origins && !backend_origin.empty() &&
           page_origin == backend_origin;
}

void RefusalReport::refused(PagePermission kind, std::string_view page_origin) {
    {
        std::scoped_lock guard(lock_);
        if (!reported_.insert(kind).second) return;
    }
    platform::print_out(
        "[Permissions] Demande refusée : {} ({}) ; les suivantes de ce type ne sont pas signalées",
        name_of(kind), page_origin);
}

RefusalReport& RefusalReport::of_this_run() {
    static RefusalReport report;
    return report;
}

}  // namespace ordovan::shell
