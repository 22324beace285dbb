// Where later launches of the program reach the running shell.
#pragma once

#include <QObject>

#include <functional>
#include <string>

namespace ordovan::shell::qt {

// Listens at `name` (user access only) and calls `show_requested` on the UI thread for every
// show request, from a few connections at a time, each for a short while (instance_requests.h).
// A socket file left by a shell that did not end cleanly is replaced: the caller holds the
// instance lock, so nobody else listens there. Answers false when the server could not listen.
bool listen_for_later_launches(const std::string& name, std::function<void()> show_requested,
                               QObject* parent);

}  // namespace ordovan::shell::qt
