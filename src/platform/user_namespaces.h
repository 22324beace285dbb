// Whether this user may make user namespaces, which the web engine's sandbox puts its page
// processes in.
#pragma once

#include <expected>
#include <string>

namespace ordovan::platform {

// Tried in a short-lived child, as the engine does: a user namespace of its own, with the
// child's own ids mapped into it. Fails with the system's reason where the system refuses (a
// kernel switch, a limit of 0, a security module). Windows has none and needs none: its
// sandbox is another; nothing is missing there.
std::expected<void, std::string> user_namespaces_available();

}  // namespace ordovan::platform
