// The scripts the shell runs in the pages of its windows, as sources. The adapter reads the
// bodies from the program's resources and hands the results to the engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ordovan::shell {

// The channel's library and the bridge in one scope, so that neither leaves a global behind
// but `window.ordovanShell`; what this window grants comes first: the embedded pages or not,
// and the origins.
std::string bridge_script(std::string_view channel_and_bridge, std::string_view window_label,
                          bool grants_embedded_pages,
                          const std::vector<std::string>& granted_origins);

// Runs in every frame of a page: keeps the clipboard out of frames of another origin.
std::string frame_guard_script(std::string_view guard, std::string_view backend_origin);

// Answers "object" in a document that got the channel.
inline constexpr std::string_view channel_probe = "typeof window.ordovanShell";

// Lets go of the service workers of the page's origin and their caches; only a page of that
// origin can.
inline constexpr std::string_view forget_service_workers_script = R"((async () => {
    for (const worker of await navigator.serviceWorker.getRegistrations()) await worker.unregister();
    for (const name of await caches.keys()) await caches.delete(name);
})())";

}  // namespace ordovan::shell
