// What the shell's notice pages and bars say, in the configured language ("fr", else English).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shell/handlers.h"
#include "shell/notice.h"

namespace ordovan::main {

// A page of the backend's interface was not loaded: the port is held by another program.
shell::Notice port_taken_notice(std::string_view language, std::string_view why,
                                std::string target);

// A window's page kept stopping; the button loads `target` again.
shell::Notice page_stopped_notice(std::string_view language, std::string target);

// The backend kept ending by itself and is not started again; the button starts it. Its details
// are the backend's last lines, each cut to `line_shown_at_most` bytes.
inline constexpr std::size_t line_shown_at_most = 2048;
shell::Notice backend_stopped_notice(std::string_view language, std::optional<int> exit_code,
                                     std::span<const std::string> last_lines);

// The bar offered when the main window's page does not answer.
struct UnresponsiveTexts {
    std::string message;
    std::string wait;
    std::string reload;
};
UnresponsiveTexts unresponsive_texts(std::string_view language);

// What Windows shows for the shell while the end of the user's session waits for its quit.
std::string session_ending_text(std::string_view language);

// The find bar's field and buttons, as assistive technologies name them.
shell::FindBarTexts find_bar_texts(std::string_view language);

}  // namespace ordovan::main
