// ordovan_backend: the demo backend the Ordovan shell starts, and the tests' real peer.
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "log.h"
#include "server.h"
#include "settings.h"

namespace {

// Returned for a bad command line or a bad environment switch; port_error covers a failed bind and
// a server that stops on an error.
constexpr int usage_error = 2;
constexpr int port_error = 1;

}  // namespace

int main(int argc, char** argv) {
    using namespace ordovan::demo;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto command_line = parse_command_line(args);
    if (!command_line) {
        log_error(command_line.error());
        return usage_error;
    }
    // Help is answered before the environment is read, so a wrong switch cannot keep it from being
    // shown.
    if (command_line->help) {
        fmt::print("{}", help_text(argc > 0 ? argv[0] : "ordovan_backend"));
        return 0;
    }
    auto settings = read_settings(process_environment);
    if (!settings) {
        log_error(settings.error());
        return usage_error;
    }
    // The optional is tested, not its value, so a code of 0 also exits here, before any port is
    // taken.
    if (settings->exit_at_start) {
        log_line(fmt::format("exiting at start with code {}", *settings->exit_at_start));
        return *settings->exit_at_start;
    }

    if (settings->print_token) {
        const std::string line = "token: " + settings->token.value_or("");
        log_line(line);
        log_error(line);
    }
    // These copies are taken now because settings is moved into the server below and must not be
    // read afterwards.
    const std::string edition = settings->edition;
    const auto exit_after = settings->exit_after;
    const int exit_code = settings->exit_code;
    const std::string network_mode = settings->network_mode;
    DemoServer server(std::move(*settings));
    const auto port = server.bind(command_line->port);
    if (!port) {
        log_error(port.error());
        return port_error;
    }
    log_line(fmt::format("listening on 127.0.0.1:{} (edition {}, network {})", *port, edition,
                         network_mode));
    // Starts once the port is bound, so the delay counts from listening. _Exit skips destructors
    // and stream flushing, which is why the line goes through log_line, which flushes, first. If
    // run returns earlier, the end of main ends this thread too.
    if (exit_after) {
        std::thread([after = *exit_after, code = exit_code] {
            std::this_thread::sleep_for(after);
            log_line(fmt::format("ending by itself with code {}", code));
            std::_Exit(code);
        }).detach();
    }
    if (!server.run()) {
        log_error("the server stopped on an error");
        return port_error;
    }
    log_line("stopped");
    return 0;
}
