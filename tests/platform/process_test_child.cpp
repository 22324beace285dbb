// The program the process tests start: each command shows one thing the child received or does.
//
//   echo-args ARG...         each argument as "[ARG]" on a line of standard output
//   print-env NAME...        "NAME=value", or "NAME unset", a line each
//   pwd                      the current folder, without a line end
//   streams OUT ERR          OUT to standard output, ERR to standard error
//   flood BYTES              BYTES to each stream, in alternating chunks (see flood_byte)
//   long-line BYTES          a line of BYTES 'x', then the line "next", on standard output
//   exit CODE                ends with this exit code
//   raise-sigterm            ends by SIGTERM
//   sleep-ms MS [WORD...]    sleeps, then ends with 0; the words only show in its command line
//   spawn-grandchild FILE [setsid|orphan]
//                            starts a sleeping child of its own, writes its pid to FILE, sleeps;
//                            with setsid the grandchild leaves the group (POSIX: a session of
//                            its own; Windows: a console group of its own), with orphan this
//                            program ends a second after writing FILE, with breakaway
//                            (Windows) the grandchild asks to leave the job
//   listen-in-group GROUP FILE
//                            (POSIX) joins the process group GROUP, listens on a port of
//                            127.0.0.1, writes the port to FILE, sleeps
//   list-fds                 the open file descriptors above 2, as "3 7 ", on standard output
//   read-stdin               reads standard input to its end; prints the number of bytes and
//                            ends with it as exit code (at most 255)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "platform/win32/wide_text.h"
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void sleep_ms(long long ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Byte `index` of the flood on one stream; the tests compute the same.
char flood_byte(bool error_stream, std::size_t index) {
    return static_cast<char>((error_stream ? 'A' : 'a') + index % 26);
}

void flood(std::size_t bytes) {
    // Alternating chunks: a reader that drains one stream to its end before the other blocks
    // this child on the full pipe of the other stream.
    constexpr std::size_t chunk = 16 * 1024;
    for (std::size_t done = 0; done < bytes; done += chunk) {
        for (const bool error_stream : {false, true}) {
            std::string text;
            for (std::size_t index = done; index < std::min(bytes, done + chunk); ++index) {
                text += flood_byte(error_stream, index);
            }
            write(error_stream ? stderr : stdout, text);
        }
    }
}

// Written aside and renamed, so the test never reads half a number.
void write_number(const std::string& file, long long number) {
    const std::string partial = file + ".partial";
    std::ofstream(partial) << number;
    std::filesystem::rename(partial, file);
}

int spawn_grandchild(const std::string& pid_file, std::string_view way) {
    const bool leaves_group = way == "setsid";
#ifdef _WIN32
    wchar_t own_path[MAX_PATH];
    if (GetModuleFileNameW(nullptr, own_path, MAX_PATH) == 0) return 101;
    std::wstring command_line = L"\"" + std::wstring(own_path) + L"\" sleep-ms 600000";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const DWORD flags = (leaves_group ? CREATE_NEW_PROCESS_GROUP : 0) |
                        (way == "breakaway" ? CREATE_BREAKAWAY_FROM_JOB : 0);
    if (!CreateProcessW(own_path, command_line.data(), nullptr, nullptr, FALSE, flags, nullptr,
                        nullptr, &startup, &started)) {
        return 101;
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    const auto grandchild = started.dwProcessId;
#else
    const pid_t grandchild = ::fork();
    if (grandchild < 0) return 101;
    if (grandchild == 0) {
        if (leaves_group) ::setsid();
        sleep_ms(600'000);
        ::_exit(0);
    }
#endif
    write_number(pid_file, grandchild);
    sleep_ms(way == "orphan" ? 1000 : 120'000);
    return 0;
}

int listen_in_group(const std::string& group, const std::string& port_file) {
#ifdef _WIN32
    (void)group;
    (void)port_file;
    write(stderr, "listen-in-group needs POSIX\n");
    return 100;
#else
    if (::setpgid(0, static_cast<pid_t>(std::stoll(group))) != 0) return 101;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 101;
    }
    write_number(port_file, ntohs(address.sin_port));
    sleep_ms(120'000);
    return 0;
#endif
}

int list_fds() {
#ifdef _WIN32
    write(stderr, "list-fds needs POSIX\n");
    return 100;
#else
    std::string text;
    for (int fd = 3; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1) text += std::to_string(fd) + " ";
    }
    write(stdout, text);
    return 0;
#endif
}

int read_stdin() {
    std::size_t count = 0;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
        count += got;
    write(stdout, std::to_string(count));
    return static_cast<int>(std::min<std::size_t>(count, 255));
}

int run(const std::string& command, const std::vector<std::string>& arguments) {
    if (command == "echo-args") {
        for (const auto& argument : arguments)
            write(stdout, "[" + argument + "]\n");
    } else if (command == "print-env") {
        for (const auto& name : arguments) {
#ifdef _WIN32
            const wchar_t* wide = _wgetenv(ordovan::platform::win32::to_wide(name).c_str());
            const std::optional<std::string> value =
                wide ? std::optional(ordovan::platform::win32::to_utf8(wide)) : std::nullopt;
#else
            const char* found = std::getenv(name.c_str());
            const std::optional<std::string> value =
                found ? std::optional<std::string>(found) : std::nullopt;
#endif
            write(stdout, value ? name + "=" + *value + "\n" : name + " unset\n");
        }
    } else if (command == "pwd") {
        const std::u8string folder = std::filesystem::current_path().u8string();
        write(stdout, std::string(folder.begin(), folder.end()));
    } else if (command == "streams" && arguments.size() == 2) {
        write(stdout, arguments[0]);
        write(stderr, arguments[1]);
    } else if (command == "flood" && arguments.size() == 1) {
        flood(std::stoull(arguments[0]));
    } else if (command == "long-line" && arguments.size() == 1) {
        write(stdout, std::string(std::stoull(arguments[0]), 'x') + "\nnext\n");
    } else if (command == "exit" && arguments.size() == 1) {
        return std::stoi(arguments[0]);
    } else if (command == "raise-sigterm") {
        std::raise(SIGTERM);
        return 102;
    } else if (command == "sleep-ms" && !arguments.empty()) {
        sleep_ms(std::stoll(arguments[0]));
    } else if (command == "spawn-grandchild" && (arguments.size() == 1 || arguments.size() == 2)) {
        return spawn_grandchild(arguments[0], arguments.size() == 2 ? arguments[1] : "");
    } else if (command == "listen-in-group" && arguments.size() == 2) {
        return listen_in_group(arguments[0], arguments[1]);
    } else if (command == "list-fds") {
        return list_fds();
    } else if (command == "read-stdin") {
        return read_stdin();
    } else {
        write(stderr, "unknown command: " + command + "\n");
        return 100;
    }
    return 0;
}

}  // namespace

#ifdef _WIN32
// Arguments as UTF-16, and the streams as bytes: no line-end translation.
int wmain(int argc, wchar_t** argv) {
    for (FILE* stream : {stdin, stdout, stderr})
        _setmode(_fileno(stream), _O_BINARY);
    std::vector<std::string> arguments;
    for (int index = 1; index < argc; ++index) {
        arguments.push_back(ordovan::platform::win32::to_utf8(argv[index]));
    }
#else
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
#endif
    if (arguments.empty()) return run("", {});
    return run(arguments[0], std::vector<std::string>(arguments.begin() + 1, arguments.end()));
}
