// Which processes the Windows sweep ends, as data: what a snapshot of the system's processes
// tells of each, and the filter over it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ordovan::platform {

// What the sweep reads of a process, as UTF-8.
struct ProcessDescription {
    std::string name;  // the executable's file name
    std::string executable;
    std::string command_line;
};

// Whom a process runs for: its session (each signed-in user's desktop has one, Remote Desktop
// and fast user switching included) and its user, as the text of a SID.
struct ProcessOwner {
    std::uint32_t session = 0;
    std::string user;

    bool operator==(const ProcessOwner&) const = default;
};

// One process of a snapshot. Without an owner when that cannot be told: the process belongs to
// somebody the shell may not look at, or has ended.
struct SnapshotProcess {
    ProcessDescription description;
    std::optional<ProcessOwner> owner;
};

// What the sweep ends: the processes with one of these executable names, and the backend's
// python servers ("uvicorn … main:app") whose program or command line lies in the application
// folder (its Windows text; none when it is empty).
struct SweepTargets {
    std::span<const std::string> executable_names;
    std::string_view application_folder;
};

// Whether the executable's name alone makes the process worth a closer look.
bool may_be_swept(std::string_view executable_name, const SweepTargets& targets);

// Whether the sweep ends the process: one of the targets, of the shell's own session and user
// (`self`). Port 8001 is the machine's, but the backend on it may be another signed-in user's,
// which a shell run as administrator could otherwise end. Names compare without regard to case,
// as Windows compares file names.
bool is_swept(const SnapshotProcess& process, const ProcessOwner& self,
              const SweepTargets& targets);

// The python server part of the filter, for one process.
bool is_backend_python_server(const ProcessDescription& process,
                              std::string_view application_folder);

}  // namespace ordovan::platform
