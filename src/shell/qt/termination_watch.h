// The system's requests to end the process, delivered on the UI thread.
#pragma once

#include <QObject>

#include <expected>
#include <functional>
#include <string>

namespace ordovan::shell::qt {

// POSIX: SIGTERM, SIGINT and SIGHUP. Windows: the console's control events and the end of
// the session, which waits for the quit (`session_ending` is what Windows shows meanwhile).
// `requested` runs on the UI thread; an error text when the requests cannot be watched.
std::expected<void, std::string> watch_termination_requests(std::function<void()> requested,
                                                            const std::string& session_ending,
                                                            QObject* parent);

}  // namespace ordovan::shell::qt
