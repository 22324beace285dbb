#include "platform/command_line.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <memory>

#include "platform/win32/wide_text.h"
#endif

namespace ordovan::platform {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    struct LocalFreer {
        void operator()(wchar_t** arguments) const { LocalFree(arguments); }
    };
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::string> arguments;
    for (int index = 1; wide && index < count; ++index) {
        arguments.push_back(win32::to_utf8(wide.get()[index]));
    }
    return arguments;
#else
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
#endif
}

}  // namespace ordovan::platform
