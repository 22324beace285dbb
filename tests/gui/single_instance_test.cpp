// One shell per user and edition: later launches hand over to the running one, judged from
// the window system and the processes, not from the shell's own words.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/ui_state.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace ordovan::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::string_view handed_over =
    "[App] Ordovan est déjà ouvert : sa fenêtre est ramenée au premier plan\n";

fs::path user_folder() {
    return platform::local_app_data_dir().value() / "Ordovan";
}

// The program with its output in a file of `dir`.
struct Launch {
    platform::Process process;
    fs::path output;
    std::string printed() const { return read_file_if_any(output); }
};

Launch launch(const fs::path& dir, const std::string& name) {
    const fs::path output = dir / (name + ".txt");
    auto started = platform::Process::start(
        {.program = "/bin/sh",
         .arguments = {"-c", "exec \"$0\" >\"$1\" 2>&1", ORDOVAN_PROGRAM, output.string()}});
    if (!started) throw std::runtime_error(started.error());
    return {std::move(*started), output};
}

// The start-up is over once the main window shows its page and has reported that page loaded;
// the two can come in either order, and nothing of the start-up is traced after both.
bool handed_over_to_its_page() {
    return eventually([] {
        const std::string trace = read_file_if_any(user_folder() / "logs" / "boot.log");
        return trace.contains("fastapi_thread: main_window_shown") &&
               trace.contains("shell: first_page_loaded label=main");
    });
}

// Ends the shell by its id; its backend, linked to its life, ends with it.
void end(Launch& shell) {
    (void)platform::kill_process_tree(shell.process.id());
    (void)shell.process.wait();
}

std::string command_output(const std::vector<std::string>& command) {
    auto run = platform::Process::start({.program = command.front(),
                                         .arguments = {command.begin() + 1, command.end()},
                                         .output = platform::OutputMode::capture});
    if (!run) return {};
    auto output = run->wait_with_output();
    return output ? output->standard_output : std::string();
}

// The main window's id as the window system knows it (its title is the edition's name).
std::string visible_main_window() {
    const std::string ids =
        command_output({"xdotool", "search", "--onlyvisible", "--name", "^Ordovan$"});
    return ids.substr(0, ids.find('\n'));
}

bool viewable(const std::string& window) {
    return command_output({"xwininfo", "-id", window}).find("Map State: IsViewable") !=
           std::string::npos;
}

bool focused(const std::string& window) {
    const std::string focus = command_output({"xdotool", "getwindowfocus"});
    return !window.empty() && std::stoull(focus.empty() ? "0" : focus) == std::stoull(window);
}

// Demo backends started in this test's world (other tests run beside it): their environment
// names this world's user folder.
int running_backends() {
    const std::string world = "LOCALAPPDATA=" + std::string(std::getenv("LOCALAPPDATA"));
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code link_error;
        const fs::path exe = fs::read_symlink(entry->path() / "exe", link_error);
        if (link_error || !exe.filename().string().starts_with("ordovan_backend")) continue;
        const std::string environment = read_file_if_any(entry->path() / "environ");
        if (environment.find(world + '\0') != std::string::npos) ++count;
    }
    return count;
}

// Asks the window to close as a window manager's close button does.
void request_close(const std::string& window) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    auto atom = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection.get(),
                                  xcb_intern_atom(connection.get(), 0, std::strlen(name), name),
                                  nullptr),
            free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(std::stoul(window));
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Checked: the server has taken the event before the connection goes, which a request
    // merely flushed before a disconnect does not promise.
    std::unique_ptr<xcb_generic_error_t, decltype(&free)> error(
        xcb_request_check(
            connection.get(),
            xcb_send_event_checked(connection.get(), 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<const char*>(&event))),
        free);
}

// A later launch ends at once with one line, having written and started nothing.
void expect_handed_over(Launch& later, const std::string& boot_trace, const std::string& config) {
    EXPECT_EQ(later.process.wait().value_or(-1), 0);
    EXPECT_EQ(later.printed(), handed_over);
    EXPECT_EQ(read_file_if_any(user_folder() / "logs" / "boot.log"), boot_trace);
    EXPECT_EQ(read_file_if_any(user_folder() / "config.json"), config);
    EXPECT_EQ(running_backends(), 1);
}

TEST(SingleInstance, SecondLaunchBringsBackTheVisibleMainWindow) {
    TempDir dir;
    Launch first = launch(dir.path(), "first");
    ASSERT_TRUE(handed_over_to_its_page()) << first.printed();
    const std::string boot_trace = read_file_if_any(user_folder() / "logs" / "boot.log");
    const std::string config = read_file_if_any(user_folder() / "config.json");

    Launch second = launch(dir.path(), "second");
    expect_handed_over(second, boot_trace, config);
    const std::string main_window = visible_main_window();
    EXPECT_TRUE(eventually([&] { return focused(main_window); }, 10s)) << main_window;
    EXPECT_TRUE(eventually(
        [&] {
            return first.printed().find(
                       "[App] Nouveau lancement : fenêtre ramenée au premier plan\n") !=
                   std::string::npos;
        },
        10s));
    end(first);
}

TEST(SingleInstance, SecondLaunchShowsTheMainWindowHiddenInTheNotificationArea) {
    ASSERT_TRUE(config::set_close_behavior(config::ui_state_path(), "zone").has_value());
    TempDir dir;
    Launch first = launch(dir.path(), "first");
    ASSERT_TRUE(handed_over_to_its_page()) << first.printed();
    const std::string main_window = visible_main_window();
    ASSERT_FALSE(main_window.empty());
    // A close sent while the window is still being mapped may be dropped: the user's next
    // click gets through, and so does the test's.
    ASSERT_TRUE(eventually(
        [&] {
            request_close(main_window);
            return eventually([&] { return !viewable(main_window); }, 2s);
        },
        30s))
        << first.printed();
    const std::string boot_trace = read_file_if_any(user_folder() / "logs" / "boot.log");
    const std::string config = read_file_if_any(user_folder() / "config.json");

    Launch second = launch(dir.path(), "second");
    expect_handed_over(second, boot_trace, config);
    EXPECT_TRUE(eventually([&] { return viewable(main_window) && focused(main_window); }, 10s));
    end(first);
}

// A connection to the running shell's instance socket that sends nothing.
class SilentConnection {
public:
    SilentConnection() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // The test world has a runtime folder: the shell listens there.
        const std::string path =
            (fs::path(std::getenv("XDG_RUNTIME_DIR")) / "Ordovan" / "instance.socket").string();
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        connected_ =
            fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SilentConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentConnection(const SilentConnection&) = delete;
    SilentConnection& operator=(const SilentConnection&) = delete;

    bool connected() const { return connected_; }

    // Whether the shell has closed its end (the stream ends, or is reset), waiting until then.
    bool closed_by_the_shell(std::chrono::steady_clock::time_point until) const {
        while (std::chrono::steady_clock::now() < until) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 20) > 0) {
                char byte;
                return ::recv(fd_, &byte, 1, MSG_DONTWAIT) <= 0;
            }
        }
        return false;
    }

private:
    int fd_;
    bool connected_ = false;
};

// No local process can hold the instance socket's connections: a silent one is dropped after
// about a second, and a crowd of them does not keep a later launch from being heard.
TEST(SingleInstance, SilentConnectionsAreDroppedAndShutOutNoLaterLaunch) {
    TempDir dir;
    Launch first = launch(dir.path(), "first");
    ASSERT_TRUE(handed_over_to_its_page()) << first.printed();

    const auto opened = std::chrono::steady_clock::now();
    {
        const SilentConnection alone;
        ASSERT_TRUE(alone.connected());
        EXPECT_FALSE(alone.closed_by_the_shell(opened + 800ms));
        EXPECT_TRUE(alone.closed_by_the_shell(opened + 3s));
    }

    const std::string boot_trace = read_file_if_any(user_folder() / "logs" / "boot.log");
    const std::string config = read_file_if_any(user_folder() / "config.json");
    std::vector<std::unique_ptr<SilentConnection>> crowd;
    for (int i = 0; i < 32; ++i) {
        crowd.push_back(std::make_unique<SilentConnection>());
        ASSERT_TRUE(crowd.back()->connected()) << i;
    }
    const auto crowded = std::chrono::steady_clock::now();
    Launch second = launch(dir.path(), "second");
    expect_handed_over(second, boot_trace, config);
    EXPECT_TRUE(eventually(
        [&] {
            return first.printed().contains(
                "[App] Nouveau lancement : fenêtre ramenée au premier plan\n");
        },
        10s))
        << first.printed();
    for (const auto& connection : crowd)
        EXPECT_TRUE(connection->closed_by_the_shell(crowded + 3s));
    end(first);
}

TEST(SingleInstance, TwoLaunchesAtTheSameInstantLeaveOneShell) {
    TempDir dir;
    Launch one = launch(dir.path(), "one");
    Launch two = launch(dir.path(), "two");
    ASSERT_TRUE(handed_over_to_its_page());
    // Exactly one has ended, with the hand-over line; the other runs with the one backend.
    ASSERT_TRUE(eventually(
        [&] {
            return one.process.try_wait().value_or(std::nullopt).has_value() ||
                   two.process.try_wait().value_or(std::nullopt).has_value();
        },
        30s));
    Launch& ended = one.process.try_wait().value_or(std::nullopt).has_value() ? one : two;
    Launch& running = &ended == &one ? two : one;
    EXPECT_EQ(ended.printed(), handed_over);
    EXPECT_FALSE(running.process.try_wait().value_or(std::nullopt).has_value());
    EXPECT_EQ(running_backends(), 1);
    end(running);
}

TEST(SingleInstance, ShellKilledBeforeDoesNotBlockTheNextStart) {
    TempDir dir;
    Launch killed = launch(dir.path(), "killed");
    ASSERT_TRUE(handed_over_to_its_page()) << killed.printed();
    end(killed);
    ASSERT_TRUE(eventually([] { return running_backends() == 0; }, 10s));

    Launch next = launch(dir.path(), "next");
    ASSERT_TRUE(eventually([&] {
        return next.printed().find("[Security] Token de securite genere") != std::string::npos;
    }));
    // Its server replaced the one the killed shell left: a later launch reaches it.
    Launch later = launch(dir.path(), "later");
    EXPECT_EQ(later.process.wait().value_or(-1), 0);
    EXPECT_EQ(later.printed(), handed_over);
    ASSERT_TRUE(handed_over_to_its_page()) << next.printed();
    end(next);
}

}  // namespace
}  // namespace ordovan::testing
