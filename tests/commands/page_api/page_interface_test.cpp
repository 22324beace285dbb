// The page interface's groups beside fs, through the dispatch a page's call takes, against the
// recording shell: what each method asks of which window, and what the page is answered.
#include "commands/page_api/page_interface.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "commands/page_api/interface_reference.h"
#include "commands/page_api/interface_version.h"
#include "config/product.h"
#include "support/command_caller.h"
#include "support/recording_shell.h"
#include "support/temp_dir.h"

namespace ordovan::commands::page_api {
namespace {

using shell::DialogAnswer;
using shell::DialogRequest;
using testing::CommandAnswer;
using testing::rejected;
using testing::resolved;

// The reference is what page authors read and the definitions are made from: a method it names
// without a row would be refused, a row it does not name would be unknown to them.
TEST(PageInterfaceTable, HoldsEveryMethodTheReferenceNamesAndNoOther) {
    std::set<std::string_view> documented;
    for (const GroupDoc& group : interface_groups()) {
        for (const MemberDoc& member : group.members) {
            // Members without a channel have no row to look for, so they are left out of the
            // comparison.
            if (!member.channel.empty()) documented.insert(member.channel);
        }
    }
    std::set<std::string_view> rows;
    for (const CommandRow& row : page_interface_table()) {
        // Comparing two sets would hide a name given twice, since the second insert changes
        // nothing. The flag from insert catches it here and names the row.
        EXPECT_TRUE(rows.insert(row.name).second) << row.name << " is given twice";
        // Checked in both directions: a row marked later must hold a LaterBody, and a LaterBody
        // must not sit in a row with another mode.
        EXPECT_EQ(row.mode == Mode::later, std::holds_alternative<LaterBody>(row.body)) << row.name;
        // The visitor looks into whichever alternative the row holds. A null body would still pass
        // the comparison of names below, and would only show when a page calls the method.
        EXPECT_TRUE(std::visit([](auto body) { return body != nullptr; }, row.body)) << row.name;
    }
    // This row exists without a channel in the reference, so its name is added by hand. Without it
    // the equality below would fail on a row that is meant to be there.
    documented.insert("fs.writeFileFrom");  // the way writeFile hands over many bytes
    EXPECT_EQ(rows, documented);
}

// Gives each test one shell with two windows. All calls of a test share them, so recorded actions
// pile up in order, and a refusal or failure set on a window stays in force for the calls after
// it.
class PageInterface : public ::testing::Test {
protected:
    PageInterface() {
        (void)shell.create_window({.label = "main"});
        (void)shell.create_window({.label = "panneau-1"});
    }

    // Sends one call through the page dispatch. With the defaults it passes an empty argument
    // object and comes from the page in "main"; a test gives a caller to change the window or the
    // origin.
    CommandAnswer call(std::string method, std::string_view arguments = "{}",
                       testing::PageCaller caller = {}) {
        return pages.call_page(std::move(method), arguments, std::move(caller));
    }
    // The label must be one of those created in the constructor, because the result of the lookup
    // is dereferenced unchecked.
    testing::RecordingWindow& window(std::string_view label) {
        return *shell.recording_window(label);
    }

    // Declared before the caller, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the shell outlives what uses it.
    testing::RecordingShell shell;
    testing::CommandCaller pages{shell};
};

// Each row is checked three ways: the answer to the page, the exact actions recorded on the window
// that should act, and silence from the other window.
TEST(PageInterfaceWindows, MethodsActOnTheCallerOrTheWindowNamed) {
    struct Case {
        const char* method;
        const char* arguments;
        const char* window;  // the one that acts
        // In the order they must happen, with nothing before, between or after them.
        std::vector<std::string> actions;
        // Methods that only act answer null, so just the rows that read something give an answer
        // of their own.
        CommandAnswer answer = resolved("null");
    };
    // Without a label the calling window acts; with one, the named window does. toggleMaximize
    // needs two steps: it reads the status, finds a new window not maximized, and so turns the
    // state on. Sizes may have a fraction, as in 800.5, and positions may be negative.
    const Case cases[] = {
        {"window.show", "{}", "main", {"show"}},
        {"window.hide", R"({"label": "panneau-1"})", "panneau-1", {"hide"}},
        // As the user would close it: the close handler decides.
        {"window.close", "{}", "main", {"request_close"}},
        {"window.setFocus", "{}", "main", {"focus"}},
        {"window.center", "{}", "main", {"center"}},
        {"window.unminimize", "{}", "main", {"unminimize"}},
        {"window.minimize", "{}", "main", {"state:minimized:on"}},
        {"window.maximize", R"({"label": "panneau-1"})", "panneau-1", {"state:maximized:on"}},
        {"window.unmaximize", "{}", "main", {"state:maximized:off"}},
        {"window.toggleMaximize", "{}", "main", {"status", "state:maximized:on"}},
        {"window.setFullscreen", R"({"fullscreen": true})", "main", {"state:fullscreen:on"}},
        {"window.setTitle", R"({"title": "δ¹³C"})", "main", {"title:δ¹³C"}},
        {"window.setSize", R"({"width": 800.5, "height": 600})", "main", {"size:800.5x600"}},
        {"window.setPosition", R"({"x": -10, "y": 20})", "main", {"position:-10,20"}},
        {"window.startDragging", "{}", "main", {"drag:move"}},
        {"window.startResizeDragging",
         R"({"direction": "SouthEast"})",
         "main",
         {"drag:bottom right"}},
        {"window.startResizeDragging", R"({"direction": "NorthWest"})", "main", {"drag:top left"}},
        {"window.innerSize",
         "{}",
         "main",
         {"inner_size"},
         resolved(R"({"width":1400,"height":900})")},
        {"window.outerPosition", "{}", "main", {"outer_position"}, resolved(R"({"x":0,"y":0})")},
        {"window.isVisible", "{}", "main", {"status"}, resolved("true")},
        {"window.isMaximized", "{}", "main", {"status"}, resolved("false")},
        {"window.scaleFactor", "{}", "main", {"status"}, resolved("1.0")},
        {"window.title", "{}", "main", {"status"}, resolved(R"("")")},
    };
    for (const Case& c : cases) {
        // A new shell for each row keeps the action list down to that row's call, and keeps a
        // state such as maximized from changing what toggleMaximize does.
        testing::RecordingShell fresh;
        (void)fresh.create_window({.label = "main"});
        (void)fresh.create_window({.label = "panneau-1"});
        testing::CommandCaller caller{fresh};
        EXPECT_EQ(caller.call_page(c.method, c.arguments), c.answer)
            << c.method << " " << c.arguments;
        EXPECT_EQ(fresh.recording_window(c.window)->actions(), c.actions)
            << c.method << " " << c.arguments;
        // For a row that names "panneau-1" this is the caller itself, so a method that acted on
        // both the caller and the named window would fail here.
        const char* other = std::string_view(c.window) == "main" ? "panneau-1" : "main";
        EXPECT_TRUE(fresh.recording_window(other)->actions().empty()) << c.method;
    }
}

TEST_F(PageInterface, WindowMethodsRefuseWhatTheyCannotDo) {
    // Makes the window turn down both kinds of drag. The rows with an unknown direction still
    // expect their own message, which shows that a bad name is reported ahead of the window's
    // refusal.
    window("main").drags_taken = false;
    struct Case {
        const char* method;
        const char* arguments;
        CommandAnswer answer;
    };
    // A missing window is an error for minimize but a plain false for exists. A size is refused
    // when one side is out of range, and the message gives both sides. A position takes whole
    // numbers only, so 1.5 fails although a width of 800.5 is accepted elsewhere. NorthSouth and
    // NorthNorth are made of valid parts, so accepting any two known parts would not be enough.
    const Case cases[] = {
        {"window.minimize", R"({"label": "nowhere"})", rejected("window not found: nowhere")},
        {"window.exists", R"({"label": "nowhere"})", resolved("false")},
        {"window.exists", R"({"label": "panneau-1"})", resolved("true")},
        {"window.exists", "{}", resolved("true")},
        {"window.show", R"({"label": 5})",
         rejected("invalid args `label` for command `window.show`: invalid type: integer `5`, "
                  "expected a string")},
        {"window.setSize", R"({"width": 0, "height": 600})",
         rejected("invalid window size 0 x 600")},
        {"window.setSize", R"({"width": 800, "height": 100000})",
         rejected("invalid window size 800 x 100000")},
        {"window.setSize", R"({"width": 800})",
         rejected("command window.setSize missing required key height")},
        {"window.setPosition", R"({"x": 1.5, "y": 0})",
         rejected("invalid args `x` for command `window.setPosition`: invalid type: floating "
                  "point `1.5`, expected i32")},
        {"window.startResizeDragging", R"({"direction": "Up"})",
         rejected("unknown resize direction `Up`")},
        {"window.startResizeDragging", R"({"direction": "NorthNorth"})",
         rejected("unknown resize direction `NorthNorth`")},
        {"window.startResizeDragging", R"({"direction": "NorthSouth"})",
         rejected("unknown resize direction `NorthSouth`")},
        {"window.startResizeDragging", R"({"direction": "EastWest"})",
         rejected("unknown resize direction `EastWest`")},
        {"window.startDragging", "{}", rejected("the window system does not move this window now")},
        {"window.startResizeDragging", R"({"direction": "East"})",
         rejected("the window system does not resize this window now")},
        {"window.fly", "{}", rejected("window.fly is not a method of the shell's page interface")},
        {"windows.show", "{}",
         rejected("windows.show is not a method of the shell's page interface")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.method, c.arguments), c.answer) << c.method << " " << c.arguments;
    }
    // Here the label is found and the window itself fails. Its text must reach the page unchanged,
    // not turned into the "window not found" message.
    window("panneau-1").fail_with = "window panneau-1 is closed";
    EXPECT_EQ(call("window.hide", R"({"label": "panneau-1"})"),
              rejected("window panneau-1 is closed"));
}

// Each row sets the user's reply in advance, then compares the request that reached the window and
// the answer made from that reply.
TEST(PageInterfaceDialogs, AskWhatThePageSaysAndAnswerWhatTheUserChose) {
    struct Case {
        const char* method;
        const char* arguments;
        // Whether the user accepted, then the paths chosen. The same flag becomes null for a
        // cancelled open and false for a declined confirm.
        DialogAnswer user;
        // Compared as a whole, so a field not set in a row must keep its default. The save row
        // relies on this: it passes multiple and directory, and the request must show neither.
        DialogRequest asked;
        CommandAnswer answer;
    };
    const std::vector<shell::FileFilter> images{{"Images", {"png", "jpg"}}};
    // The shape of the answer follows the request. With multiple set, two chosen files come back
    // as a list; without it, one chosen folder comes back as a bare string; a cancelled dialog
    // gives null. A message answers null, while ask and confirm answer a boolean and differ in
    // their buttons.
    const Case cases[] = {
        {"dialog.open",
         R"({"title": "Échantillons", "multiple": true,
             "filters": [{"name": "Images", "extensions": ["png", "jpg"]}]})",
         {true, {"/a.png", "/b.jpg"}},
         {.kind = DialogRequest::Kind::open,
          .title = "Échantillons",
          .filters = images,
          .many = true},
         resolved(R"(["/a.png","/b.jpg"])")},
        {"dialog.open",
         R"({"directory": true})",
         {true, {"/data"}},
         {.kind = DialogRequest::Kind::open, .folder = true},
         resolved(R"("/data")")},
        {"dialog.open", "{}", {false, {}}, {.kind = DialogRequest::Kind::open}, resolved("null")},
        // Saving chooses one file, whatever the page asks.
        {"dialog.save",
         R"({"defaultPath": "/tmp/run.csv", "multiple": true, "directory": true})",
         {true, {"/tmp/run.csv"}},
         {.kind = DialogRequest::Kind::save, .default_path = "/tmp/run.csv"},
         resolved(R"("/tmp/run.csv")")},
        {"dialog.message",
         R"({"message": "Fini"})",
         {true, {}},
         {.kind = DialogRequest::Kind::message, .message = "Fini"},
         resolved("null")},
        {"dialog.ask",
         R"({"message": "Sûr ?", "kind": "warning"})",
         {true, {}},
         {.kind = DialogRequest::Kind::message,
          .message = "Sûr ?",
          .level = DialogRequest::Level::warning,
          .buttons = DialogRequest::Buttons::yes_no},
         resolved("true")},
        {"dialog.confirm",
         R"({"message": "Effacer ?", "title": "Base", "kind": "error"})",
         {false, {}},
         {.kind = DialogRequest::Kind::message,
          .title = "Base",
          .message = "Effacer ?",
          .level = DialogRequest::Level::error,
          .buttons = DialogRequest::Buttons::ok_cancel},
         resolved("false")},
    };
    for (const Case& c : cases) {
        testing::RecordingShell fresh;
        (void)fresh.create_window({.label = "main"});
        // Has to be set before the call, since the dialog is answered during it.
        fresh.recording_window("main")->dialog_answer = c.user;
        testing::CommandCaller caller{fresh};
        EXPECT_EQ(caller.call_page(c.method, c.arguments), c.answer) << c.method;
        // Comparing with a list of one also proves that a call opens exactly one dialog.
        EXPECT_EQ(fresh.recording_window("main")->dialogs(), std::vector{c.asked}) << c.method;
    }
}

TEST_F(PageInterface, DialogsRefuseWhatTheyCannotShowBeforeOpening) {
    struct Case {
        const char* method;
        const char* arguments;
        const char* error;
    };
    // A filter without extensions, an object where the list belongs, and an extension that is a
    // number all get the same message about the expected form. The message names the method
    // called, so open and save differ there.
    const Case cases[] = {
        {"dialog.confirm", R"({"message": "?", "kind": "fatal"})",
         "invalid args `kind` for command `dialog.confirm`: expected \"info\", \"warning\" or "
         "\"error\""},
        {"dialog.open", R"({"filters": [{"name": "Images"}]})",
         "invalid args `filters` for command `dialog.open`: expected a list of {name, "
         "extensions}"},
        {"dialog.save", R"({"filters": {"name": "Images", "extensions": []}})",
         "invalid args `filters` for command `dialog.save`: expected a list of {name, "
         "extensions}"},
        {"dialog.open", R"({"filters": [{"name": "Images", "extensions": [1]}]})",
         "invalid args `filters` for command `dialog.open`: expected a list of {name, "
         "extensions}"},
        {"dialog.ask", "{}", "command dialog.ask missing required key message"},
        {"dialog.open", R"({"multiple": "yes"})",
         "invalid args `multiple` for command `dialog.open`: invalid type: string \"yes\", "
         "expected a boolean"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.method, c.arguments), rejected(c.error)) << c.method << " " << c.arguments;
    }
    // All rows used the same window, so one look at the end covers them: a dialog opened before
    // its arguments were checked would still be listed.
    EXPECT_TRUE(window("main").dialogs().empty());
}

TEST_F(PageInterface, TheAppGroupAndTheRestartOfTheBackend) {
    EXPECT_EQ(call("app.getName"), resolved(R"("ordovan")"));
    // Built from the constant, so a new version number needs no change here. The added quotes are
    // those of a JSON string.
    EXPECT_EQ(call("app.getVersion"), resolved(fmt::format(R"("{}")", config::app_version)));
    EXPECT_EQ(call("app.getShellVersion"), resolved(R"("recorded")"));
    EXPECT_EQ(call("app.getInterfaceVersion"), resolved(fmt::format(R"("{}")", interface_version)));

    // Counts the times the restart function is entered, whether it then succeeds or fails.
    int restarts = 0;
    const testing::PageCaller notice{.origin = "ordovan://app:80"};
    const CommandAnswer refused =
        rejected("app.restartBackend is offered to the shell's own pages only");
    // Asked before a restart function is set: even the origin that is accepted later gets the
    // refusal.
    EXPECT_EQ(call("app.restartBackend", "{}", notice), refused) << "no backend of the shell's";
    // The first run succeeds and a later one fails, so the two accepted calls at the end show both
    // outcomes.
    pages.restart_backend = [&]() -> std::expected<void, std::string> {
        if (++restarts > 1) return std::unexpected(std::string("already starting"));
        return {};
    };
    EXPECT_EQ(call("app.restartBackend"), refused) << "the backend's own page";
    EXPECT_EQ(call("app.restartBackend", "{}", {.origin = "https://ordovan.example:443"}), refused);
    // This origin has the scheme and port of the accepted one and differs only in its host, so
    // matching the scheme alone would let it through.
    EXPECT_EQ(call("app.restartBackend", "{}", {.origin = "ordovan://files:80"}), refused);
    // Must stand before the accepted calls, which raise the count. It shows that the refused calls
    // were stopped before the restart function ran, not after.
    EXPECT_EQ(restarts, 0);
    EXPECT_EQ(call("app.restartBackend", "{}", notice), resolved("null"));
    EXPECT_EQ(call("app.restartBackend", "{}", notice), rejected("already starting"));
}

TEST_F(PageInterface, OpenerAndEventsReachTheSystemAndEveryWindow) {
    // The call comes from the second window, and the opening must be recorded there and not on
    // "main".
    EXPECT_EQ(
        call("opener.openUrl", R"({"url": "mailto:lab@example.org"})", {.window = "panneau-1"}),
        resolved("null"));
    EXPECT_EQ(window("panneau-1").actions(),
              std::vector<std::string>{"open:mailto:lab@example.org:user"});
    // Refuses by the name of the action. The page gets this text as it stands.
    window("main").refuse["open"] = "refused by the opener";
    EXPECT_EQ(call("opener.openUrl", R"({"url": "file:///etc/passwd"})"),
              rejected("refused by the opener"));
    EXPECT_EQ(call("opener.openUrl", "{}"),
              rejected("command opener.openUrl missing required key url"));

    // The payload reaches the windows as compact JSON; the call below leaves it out and they
    // receive null instead.
    EXPECT_EQ(call("event.emit", R"({"event": "sample-saved", "payload": {"id": 7}})"),
              resolved("null"));
    EXPECT_EQ(call("event.emit", R"({"event": "refresh"})", {.window = "panneau-1"}),
              resolved("null"));
    // The first event came from "main" and the second from "panneau-1", yet both windows must hold
    // both, in the order they were sent. The sender hears its own event too.
    for (const char* label : {"main", "panneau-1"}) {
        auto actions = window(label).actions();
        // Earlier calls left other actions, such as the address opened from "panneau-1", that
        // would break the comparison.
        std::erase_if(actions,
                      [](const std::string& action) { return !action.starts_with("emit"); });
        EXPECT_EQ(actions,
                  (std::vector<std::string>{R"(emit:sample-saved:{"id":7})", "emit:refresh:null"}))
            << label;
    }
}

// The page passes the address of a blob and not the bytes. The window reads the blob and the
// method writes the file, so a failure can come from the address, the size or the reading.
TEST_F(PageInterface, ManyBytesFromABlobOfThePageReachTheFile) {
    testing::TempDir dir;
    const std::string target = (dir / "sample.bin").string();
    // The origin inside the address decides whether the blob belongs to the calling page. This one
    // is accepted for the default caller; the elsewhere address below is not.
    const std::string blob = "blob:http://localhost:8001/5f1c";
    // Going through the JSON library escapes the path, which on Windows holds backslashes that
    // would break a hand-written argument string.
    const auto write = [&](std::string_view address) {
        return call("fs.writeFileFrom",
                    platform::Json{{"path", target}, {"address", address}}.dump());
    };
    // The length is given because the first byte is zero: without it the string would end there
    // and be empty. The byte FF cannot occur in UTF-8, so bytes treated as text would not survive.
    window("main").blob_bytes = std::string("\0\x01\xFF", 3);
    EXPECT_EQ(write(blob), resolved("null"));
    EXPECT_EQ(testing::read_file(dir / "sample.bin"), std::string("\0\x01\xFF", 3));
    // The limit goes to the window along with the address: 1u << 30 is 1073741824, the number in
    // the message for data that is too large.
    EXPECT_EQ(window("main").actions(),
              std::vector<std::string>{fmt::format("blob:{}:{}", blob, 1u << 30)});

    const std::string refused = fmt::format("failed to write '{}': ", target);
    EXPECT_EQ(write("blob:https://elsewhere.example:443/5f1c"),
              rejected(refused + "the bytes are not a blob of this page"));
    window("main").blob_failure = shell::BlobFailure{shell::BlobFailure::Kind::too_large, {}};
    EXPECT_EQ(write(blob),
              rejected(refused + "the data is larger than the limit of 1073741824 bytes"));
    // Replaces the failure set before. For this kind the message ends with the text given here,
    // while too_large carries no text and the method words it itself.
    window("main").blob_failure =
        shell::BlobFailure{shell::BlobFailure::Kind::failed, "Network error"};
    EXPECT_EQ(write(blob), rejected(refused + "Network error"));
    // The bytes of the first write must survive the three refused ones, so the target may not be
    // emptied before the new bytes are in hand.
    EXPECT_EQ(testing::read_file(dir / "sample.bin"), std::string("\0\x01\xFF", 3))
        << "a failed write changed the file";
}

}  // namespace
}  // namespace ordovan::commands::page_api
