// Calls page commands of the product's registry against a shell, as the page of one window
// would, and waits for each answer.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "commands/command_registry.h"
#include "editions/edition.h"
#include "support/temp_dir.h"

namespace ordovan::testing {

struct CommandAnswer {
    bool ok = false;
    std::string payload;  // compact JSON when ok, the error text otherwise

    bool operator==(const CommandAnswer&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const CommandAnswer& answer) {
        return out << (answer.ok ? "resolved " : "rejected ") << answer.payload;
    }
};

inline CommandAnswer resolved(std::string json) {
    return {true, std::move(json)};
}
inline CommandAnswer rejected(std::string text) {
    return {false, std::move(text)};
}

class CommandCaller {
public:
    explicit CommandCaller(shell::Shell& shell);
    ~CommandCaller();

    // Answers an immediate command at once and a task once it has run; a call that is not
    // answered within half a minute gives a failed answer that says so.
    CommandAnswer call(std::string name, std::string_view arguments = "{}",
                       std::string window = "main");

private:
    shell::Shell& shell_;
    TempDir stores_;
    editions::EditionManifest edition_;
    std::optional<commands::AppState> state_;
};

}  // namespace ordovan::testing
