// A short message to a local server of the same user: a Unix socket on POSIX (the name is its
// path), a named pipe on Windows (the name is the pipe's).
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace ordovan::platform {

// Connects (trying again until `patience` has passed, for a server that is still starting),
// writes the message and closes; a server that has not taken the message by then fails it too.
// On Windows the server may identify the sender but never act as the sender, and may bring its
// window to the foreground, which the sender holds.
std::expected<void, std::string> send_local_message(const std::string& server_name,
                                                    std::string_view message,
                                                    std::chrono::milliseconds patience);

// The name of a local server, held by the server's owner from before it listens to its end.
// On Windows the first instance of the pipe, open to this user alone: a pipe of that name made
// by somebody else makes the claim fail, where the server would otherwise add its instances to
// the other's pipe. Nothing is held on POSIX, where the name is a path in a private folder.
class LocalServerName {
public:
    // Tries again until `patience` has passed while a pipe of that name exists: that of a run
    // of this user that is still ending.
    static std::expected<LocalServerName, std::string> claim(const std::string& server_name,
                                                             std::chrono::milliseconds patience);

    LocalServerName(LocalServerName&&) noexcept;
    LocalServerName& operator=(LocalServerName&&) noexcept;
    ~LocalServerName();

private:
    struct Held;
    explicit LocalServerName(std::unique_ptr<Held> held);
    std::unique_ptr<Held> held_;
};

}  // namespace ordovan::platform
