// Stops the backend before the shell exits: a polite request, then the recorded process, then
// a sweep of leftover backend processes.
#pragma once

#include <filesystem>

#include "main/backend_files.h"
#include "main/backend_launcher.h"
#include "main/backend_process.h"

namespace ordovan::main {

// The fixed sender name of the shutdown request, naming the shell's close path.
inline constexpr std::string_view shutdown_source = "desktop-close";

struct ShutdownSettings {
    std::filesystem::path application_folder;
    BackendNames names;
    BackendEndpoint endpoint;
    milliseconds request_limit{2000};
    // The longest wait for the backend to end by itself before it is terminated.
    milliseconds grace{500};
};

ShutdownSettings shutdown_settings();

// Never fails outwardly; empties the slot exactly once.
void stop_backend(BackendProcess& backend, const ShutdownSettings& settings);

// Ends the recorded backend and its tree at once, without asking it, and empties the slot.
void end_backend_now(BackendProcess& backend);

}  // namespace ordovan::main
