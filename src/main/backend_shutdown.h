// Stops the backend before the shell exits: a polite request, then the recorded process, then
// a sweep of leftover backend processes.
#pragma once

#include <filesystem>
#include <string>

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
    // The run's token, sent with the request so that the backend can refuse one that does not
    // come from its own shell.
    std::string security_token;
    // Whether the leftover backends are swept after the stop.
    bool sweep = true;
};

// This installation's settings, without the run's token; within what is left of the time
// when the user's session is ending.
ShutdownSettings shutdown_settings();

// The stop in the time the end of the user's session leaves it: the request and the grace share
// it, and nothing is swept (the session's end ends every process of the session anyway, and a
// sweep reads every process of the machine). With no time left, nothing is sent.
ShutdownSettings within_session_end(ShutdownSettings settings, milliseconds left);

// Ends the user's processes left by an earlier backend: the backend's executable names and the
// python server inside the application folder.
void sweep_leftover_backends(const BackendNames& names,
                             const std::filesystem::path& application_folder);

// Never fails outwardly; empties the slot exactly once.
void stop_backend(BackendProcess& backend, const ShutdownSettings& settings);

// Ends the recorded backend and its tree at once, without asking it, and empties the slot.
void end_backend_now(BackendProcess& backend);

}  // namespace ordovan::main
