// Calls relaunch_app with its own arguments. The instance it starts finds the record file
// (its first argument) missing, writes its pid and arguments there, and waits to be ended.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "commands/general_commands.h"
#include "platform/command_line.h"
#include "platform/diagnostics.h"
#include "support/recording_shell.h"

namespace {

// Ends the process the way the desktop shell does.
class ExitingShell : public ordovan::testing::RecordingShell {
protected:
    void end_process(int code, std::function<void()> last) override {
        if (last) last();
        std::_Exit(code);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments =
        ordovan::platform::command_line_arguments(argc, argv);
    if (arguments.empty()) return 2;
    const std::string marker = arguments.front() + ".started";
    if (std::ifstream(marker).good()) {
#ifdef _WIN32
        std::string recorded = std::to_string(GetCurrentProcessId()) + "\n";
#else
        std::string recorded = std::to_string(::getpid()) + "\n";
#endif
        for (std::size_t i = 1; i < arguments.size(); ++i)
            recorded += "[" + arguments[i] + "]";
        std::ofstream(arguments.front() + ".part") << recorded;
        std::rename((arguments.front() + ".part").c_str(), arguments.front().c_str());
        std::this_thread::sleep_for(std::chrono::minutes(5));
        return 0;
    }
    std::ofstream(marker) << "first";
    ExitingShell shell;
    // The new instance must find the backend stopped and the instance free.
    const ordovan::commands::RunEnding ending{
        .stop_backend = [] { ordovan::platform::print_out("backend stopped"); },
        .release_instance = [] { ordovan::platform::print_out("instance released"); }};
    ordovan::commands::relaunch_app(shell, arguments, ending);
}
