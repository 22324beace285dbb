// The ordovan program. Until the desktop shell exists it loads the edition and the
// configuration, writes the boot trace and reports what it loaded.
#include "config/app_config.h"
#include "editions/edition.h"
#include "main/boot_trace.h"
#include "platform/diagnostics.h"
#include "platform/paths.h"

int main() {
    using namespace ordovan;
    main::process_start();
    main::boot_log().restart();
    main::boot_trace("boot_trace_init");
    main::boot_trace("before_load_config");
    const config::AppConfig config = config::load_config();
    main::boot_trace("after_load_config");

    const editions::EditionManifest& edition = editions::current_edition();
    platform::print_out("[App] Edition {} ({}), langue {}, mode reseau {}", edition.display_name,
                        edition.id, config.language, config.network_mode);
    platform::print_out("[App] Trace de demarrage : {}",
                        platform::path_to_utf8(main::boot_log().file()));
    platform::print_out("[App] Pas encore de fenetre dans cette version : arret.");
    return 0;
}
