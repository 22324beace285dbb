// Calls page commands of the product's registry against a shell, as the page of one window
// would, and waits for each answer.
#pragma once

#include <expected>
#include <functional>
#include <memory>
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

// The page a page-interface call comes from.
struct PageCaller {
    std::string window = "main";
    std::string origin = "http://localhost:8001";
    shell::DocumentId document = 0;
};

class CommandCaller {
public:
    explicit CommandCaller(shell::Shell& shell, std::shared_ptr<shell::FileHandoff> file_handoff =
                                                    std::make_shared<shell::FileHandoff>());
    ~CommandCaller();

    // Answers an immediate command at once and a task once it has run; a call that is not
    // answered within half a minute gives a failed answer that says so.
    CommandAnswer call(std::string name, std::string_view arguments = "{}",
                       std::string window = "main");

    // A method of the page interface ("window.minimize"), as a page of `origin` in the window
    // calls it; an answer that comes later (a dialog) is waited for in the same way.
    CommandAnswer call_page(std::string method, std::string_view arguments = "{}",
                            PageCaller caller = {});

    // What app.restartBackend starts; none by default.
    std::function<std::expected<void, std::string>()> restart_backend;

private:
    CommandAnswer dispatch(shell::CommandCall call);

    shell::Shell& shell_;
    TempDir stores_;
    editions::EditionManifest edition_;
    std::shared_ptr<shell::FileHandoff> file_handoff_;
    std::optional<commands::AppState> state_;
};

}  // namespace ordovan::testing
