// What the shell's logic attaches to the desktop shell: the set-up step, the command channel,
// window, notification-area and menu handlers, and the compiled-in definition of the app.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "shell/file_handoff.h"
#include "shell/menu.h"
#include "shell/shell.h"

namespace ordovan::shell {

// The answer to one page command: a JSON value or an error text, from any thread. The first
// answer given, by this reply or a copy of it, is the one sent; any later one is dropped. An
// answer that is never given leaves the page's promise pending (relaunch does that).
class Reply {
public:
    using Sender = std::function<void(bool ok, std::string payload)>;
    explicit Reply(Sender sender) : state_(std::make_shared<State>(std::move(sender))) {}

    void resolve(const platform::Json& value) const;
    void reject(std::string_view error) const;

private:
    struct State {
        explicit State(Sender sender) : sender(std::move(sender)) {}
        Sender sender;
        std::atomic<bool> answered = false;
    };
    void send(bool ok, std::string payload) const;

    std::shared_ptr<State> state_;
};

// What a page calls: a command by its name (`invoke`), or a method of the page interface's
// groups ("fs.readTextFile", "window.minimize").
enum class CallTarget { command, page_interface };

struct CommandCall {
    std::string name;
    platform::Json arguments;
    std::string window_label;  // the window whose page called
    CallTarget target = CallTarget::command;
    // The calling page: its origin ("scheme://host:port") and the document it is in its window.
    std::string page_origin;
    DocumentId page_document = 0;
};

// The answer to a call no row answers: "command NAME not found", or for a page-interface method
// "NAME is not a method of the shell's page interface".
std::string not_found_answer(CallTarget target, std::string_view name);

// A notification-area menu entry; an empty id is a separator.
struct TrayMenuItem {
    std::string id;
    std::string label;
};

enum class TrayEvent { click, double_click };

enum class WindowEvent { focused, unfocused, destroyed };

// A window's page process ended (a crash, an out-of-memory kill, an end the user asked for).
// How a page's process ended, and as the log names it ("normal", "abnormal", "crashed",
// "killed").
enum class PageEndKind { normal, abnormal, crashed, killed };
std::string_view page_end_name(PageEndKind kind);

struct PageProcessEnd {
    std::string window_label;
    PageEndKind kind = PageEndKind::normal;
    int exit_code = 0;
    // The page the window is for (see Window::reload).
    std::string page_url;
};

struct ShellHandlers {
    // Runs once the build-time windows exist, before any event; an error ends start-up.
    std::function<std::expected<void, std::string>(Shell&)> setup;
    // Every call of a granted page, commands and page-interface methods alike, on the UI
    // thread; answered exactly once.
    std::function<void(Shell&, CommandCall, Reply)> command;
    // Asked when the user closes a window; answering false keeps it open.
    std::function<bool(Shell&, Window&)> close_requested;
    std::function<void(Shell&, std::string_view label, WindowEvent)> window_event;
    std::function<void(Shell&, TrayEvent)> tray_event;
    std::function<void(Shell&, std::string_view item_id)> tray_menu_click;
    std::function<void(Shell&, Window&, std::string_view item_id)> menu_click;
    // The system asks the process to end (a termination signal, the end of the session).
    std::function<void(Shell&)> termination_requested;
    // A later launch of the program asks this one to show itself.
    std::function<void(Shell&)> another_launch;
    // A page of the backend's origin (`url`) is about to load in a window that gives it the
    // command channel: whether it may. A refusal is the handler's to report and to show.
    std::function<bool(Shell&, std::string_view window_label, std::string_view url)> granted_load;
    // Whether the backend the shell started is known to answer now: a request of a page to the
    // backend's address goes out only then, never to whoever holds the port meanwhile. Asked
    // for every such request, on the UI thread; quick.
    std::function<bool()> backend_answers;
    // A window's page process ended; the window shows nothing until it is given a page.
    std::function<void(Shell&, const PageProcessEnd&)> page_process_ended;
    // The shell's own start-up steps, named ("shell: ..."), as they happen.
    std::function<void(std::string_view step)> start_up_step;
};

// Pages that may use the command channel: pages on the embedded scheme, and pages from the
// origins granted to the window showing them. `granted` decides each message in and out (the
// port is the address's, or its scheme's default); `origins` is the same rule as data
// ("http://localhost:8001"), for the page script to decide at document start.
struct ChannelGrant {
    std::function<bool(std::string_view scheme, std::string_view host, int port,
                       std::string_view window_label)>
        granted;
    std::function<std::vector<std::string>(std::string_view window_label)> origins;
};

// Turns an embedded page's bytes into what the web view receives (the content security
// policy and its nonce filled in, and what the page shows for the query of its address). Called
// for every embedded page load.
using EmbeddedPagePreparer = std::function<std::string(
    std::string_view page_name, std::string_view query, std::string_view html)>;

// What the notification area says about a download, in the configured language: the title,
// and the texts the file's name follows.
struct DownloadTexts {
    std::string title;
    std::string saved;   // "File saved: "
    std::string failed;  // "Download failed: "
};

// What a later launch sends to the running shell's instance server: one line.
inline constexpr std::string_view show_request = "show\n";

// What assistive technologies (and the buttons' tips) say of the find bar's field and buttons.
struct FindBarTexts {
    std::string field;
    std::string previous;
    std::string next;
    std::string close;
};

// Texts the desktop shell shows by itself, in the configured language.
struct ShellTexts {
    // The bar offered when the main window's page stops answering, and its two buttons.
    std::string unresponsive;
    std::string wait;
    std::string reload;
    // What Windows shows for the program while the end of the user's session waits for it.
    std::string session_ending;
    FindBarTexts find_bar;
};

struct AppDefinition {
    // Also the window class and the name of the desktop entry.
    std::string name;
    std::string version;
    std::string identifier;
    std::string description;
    std::string organization;
    // The application's icon in its sizes, among the embedded icons: every window shows it.
    std::vector<std::string> icons;
    std::string tray_icon;  // an image among the embedded icons
    std::vector<TrayMenuItem> tray_menu;
    DownloadTexts download_texts;
    // Shown by every window whose spec asks for a menu bar.
    MenuBar menu;
    WindowSpec main_window;
    // The backend's interface. The windows' own pages stay on its origin and the embedded
    // pages; links elsewhere go to the system.
    std::string interface_url;
    // The embedded page shown for names that have none.
    std::string fallback_page;
    ChannelGrant channel_granted;
    // Developer tools for the pages (F12, "Inspect"); off unless asked for at launch.
    bool developer_tools = false;
    // The dictionary that checks the spelling of text fields ("fr-FR"); none when empty.
    std::string spelling_language;
    // Where pages' storage, cookies and HTTP cache persist; when empty, nothing is kept.
    std::filesystem::path web_data_folder;
    // Where later launches of the program reach this one (see main/single_instance.h); when
    // empty, nobody does.
    std::string instance_server;
    EmbeddedPagePreparer prepare_embedded_page;
    // Bytes read for pages, which they fetch from the handed files' host.
    std::shared_ptr<FileHandoff> file_handoff = std::make_shared<FileHandoff>();
    ShellTexts texts;
    ShellHandlers handlers;
};

// A message that came through a page's channel, as its window saw it.
struct ChannelMessage {
    // The call, but for its arguments, which come as the page wrote them.
    CommandCall call;
    std::string arguments_json;
    // Whether the page shown now may use the channel: asked again for every message. The
    // address of a page that may not, for the log.
    bool granted = false;
    std::string refused_page_address;
};

// Refuses a message of a page that may not use the channel, or whose arguments are not JSON,
// and hands the others to the command handler.
void receive_channel_message(Shell& shell, const ShellHandlers& handlers, ChannelMessage message,
                             Reply reply);

}  // namespace ordovan::shell
