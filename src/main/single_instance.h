// One running shell per user and edition: the claim made before anything else, and the
// request a later launch sends to the running shell.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/local_message.h"

namespace ordovan::main {

struct InstanceClaim {
    // Held by the running shell for its whole life.
    std::optional<platform::FileLock> lock;
    // Where the running shell listens for later launches (a socket's path on POSIX, a pipe's
    // name on Windows); empty when it cannot listen.
    std::string server_name;
    bool another_runs = false;
    // Held with the lock, so that no other program takes the name before the shell listens.
    std::optional<platform::LocalServerName> server_name_held;
};

// Where the shell whose instance folder this is listens for later launches.
std::string instance_server_name(const std::filesystem::path& folder);

// Claims this user's and edition's instance. When another run holds it, asks that run to
// show itself and prints one line: the caller then ends with status 0, having written and
// started nothing. When the claim cannot be made at all (no usable folder), one line says so
// and the run goes on unguarded.
InstanceClaim claim_instance(std::string_view appdata_subdir);

}  // namespace ordovan::main
