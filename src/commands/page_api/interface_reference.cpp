/*
 * Holds, as constant data, a description of what pages can call: groups with their TypeScript
 * names, and members with signature, result, rejection texts, channel method and a sample answer.
 * The table is built on the first request and kept until the program ends; callers get a read-only
 * span over it and can cut a member's bare name out of its signature. Nothing here runs a command
 * or compares the table with the command rows, so a signature, message or limit changed there has
 * to be changed here as well. The entries are views, so the text behind them must live as long as
 * the table.
 */
#include "commands/page_api/interface_reference.h"

#include <string>

#include "commands/page_api/interface_version.h"
#include "config/product.h"

namespace ordovan::commands::page_api {

namespace {

// Makes a JSON string text by putting the quotes around the characters as they are: 1.1.0, five
// characters, becomes "1.1.0" with its quotes, seven characters. Nothing is escaped, so the input
// must hold no quote, backslash or control character; version numbers meet that, free text might
// not. The result is a new string that the caller has to keep alive before a view of it is stored.
std::string quoted(std::string_view text) {
    // The view is copied into a std::string first because joining with + needs an owning string on
    // one side; a literal and a string_view do not add up. An empty input gives just the two
    // quotes, which is still a valid JSON string.
    return "\"" + std::string(text) + "\"";
}

// Builds the table on the first call; the language makes concurrent first calls wait for the one
// that is building. Failures shared by a whole group stand once in its meaning, and a member's
// errors list only what is its own: title() has an empty list although a closed window rejects it
// with the text given for WindowHandle. Limits are written out as plain text: the 1073741824 bytes
// under writeFile are blob_write_limit in file_group.cpp, 1 << 30, and the two must change
// together.
const std::vector<GroupDoc>& groups() {
    // Static because the getVersion row keeps only a view of these characters. An ordinary local
    // would be gone after the first call, and quoted() written straight into the row would give a
    // temporary that dies once the table is initialised; either way the view would dangle.
    // Declared before the table, the string is also destroyed after it.
    static const std::string app_version = quoted(config::app_version);
    // Kept for the same reason, for the getInterfaceVersion row. Taking the number from
    // interface_version means that raising it there also changes the documented example, with no
    // second copy to edit. The quotes are needed because an example is JSON text: bare 1.1.0 would
    // not parse, while "1.1.0" in quotes is a string.
    static const std::string version = quoted(interface_version);
    // Member rows are positional: signature, reply, errors, channel, example. Four of these are
    // string views, so two swapped by mistake still compile. Adjacent literals join with nothing
    // between them: a lost comma merges two fields, and a continued sentence must carry its own
    // space. The example is what the channel answers, not what the member returns: getByLabel
    // promises a handle but travels as window.exists, whose example is true. R"("")" is an empty
    // JSON string, whereas a plain "" says there is no channel, as for getCurrent and listen.
    static const std::vector<GroupDoc> table = {
        {.path = "app",
         .type_name = "AppGroup",
         .meaning = "the program",
         .members =
             {
                 {"getName(): Promise<string>",
                  "the program's name",
                  {},
                  "app.getName",
                  R"("ordovan")"},
                 {"getVersion(): Promise<string>",
                  "the program's version",
                  {},
                  "app.getVersion",
                  app_version},
                 {"getShellVersion(): Promise<string>",
                  "the version of the Qt runtime the shell runs on, not the program's",
                  {},
                  "app.getShellVersion",
                  R"("6.4.2")"},
                 {"getInterfaceVersion(): Promise<string>",
                  "the version of this page interface, MAJOR.MINOR.PATCH (see the changes in "
                  "page-api.md)",
                  {},
                  "app.getInterfaceVersion",
                  version},
                 {"restartBackend(): Promise<null>",
                  "null once asked; for the shell's own notice pages",
                  {"app.restartBackend is offered to the shell's own pages only"},
                  "app.restartBackend",
                  "null"},
             }},
        {.path = "fs",
         .type_name = "FsGroup",
         .meaning = "files anywhere the user's account reaches; paths absolute, or from the "
                    "shell's working folder. Also `fs.METHOD failed: REASON` for a failure the "
                    "shell did not foresee",
         .members =
             {
                 {"readFile(path: string): Promise<Uint8Array>",
                  "the file's bytes (a regular file of at most 256 MiB)",
                  {"failed to read 'PATH': REASON",
                   "failed to read 'PATH': the shell did not hand over the bytes"},
                  "fs.readFile",
                  "[]"},
                 {"readTextFile(path: string): Promise<string>",
                  "the file's text",
                  {"failed to read 'PATH': REASON",
                   "failed to read 'PATH': stream did not contain valid UTF-8"},
                  "fs.readTextFile",
                  R"("")"},
                 {"writeFile(path: string, data: Uint8Array | ArrayBuffer | number[]): "
                  "Promise<null>",
                  "null once the file is created or replaced; its folder must exist",
                  {"failed to write 'PATH': REASON",
                   "failed to write 'PATH': the data is larger than the limit of 1073741824 "
                   "bytes"},
                  "fs.writeFile",
                  "null"},
                 {"writeTextFile(path: string, contents: string): Promise<null>",
                  "null once written as UTF-8",
                  {"failed to write 'PATH': REASON"},
                  "fs.writeTextFile",
                  "null"},
                 {"readDir(path: string): Promise<DirEntry[]>",
                  "the entries, sorted by name",
                  {"failed to list 'PATH': REASON"},
                  "fs.readDir",
                  "[]"},
                 {"copyFile(from: string, to: string): Promise<null>",
                  "null; `to` is replaced",
                  {"failed to copy 'FROM': REASON"},
                  "fs.copyFile",
                  "null"},
                 {"mkdir(path: string, options?: { recursive?: boolean }): Promise<null>",
                  "null; without `recursive` the parent must exist and the folder must not",
                  {"failed to create 'PATH': REASON"},
                  "fs.mkdir",
                  "null"},
                 {"removeDir(path: string, options?: { recursive?: boolean }): Promise<null>",
                  "null; without `recursive` the folder must be empty; links inside are removed, "
                  "never followed",
                  {"failed to remove 'PATH': REASON", "failed to remove 'PATH': not a folder"},
                  "fs.removeDir",
                  "null"},
                 {"removeFile(path: string): Promise<null>",
                  "null; a link is removed, not its target",
                  {"failed to remove 'PATH': REASON", "failed to remove 'PATH': is a folder"},
                  "fs.removeFile",
                  "null"},
                 {"rename(from: string, to: string): Promise<null>",
                  "null",
                  {"failed to rename 'FROM': REASON"},
                  "fs.rename",
                  "null"},
                 {"exists(path: string): Promise<boolean>",
                  "whether something is there (a dangling link is)",
                  {"failed to inspect 'PATH': REASON"},
                  "fs.exists",
                  "true"},
             }},
        {.path = "window",
         .type_name = "WindowGroup",
         .meaning = "handles of the shell's windows; windows are not created here",
         .members =
             {
                 {"getCurrent(): WindowHandle", "the page's own window, at once", {}, "", ""},
                 {"getByLabel(label: string): Promise<WindowHandle | null>",
                  "the handle of main, splashscreen or panneau-1 … panneau-4, or null when it is "
                  "not open",
                  {},
                  "window.exists",
                  "true"},
             }},
        {.path = "window.getCurrent()",
         .type_name = "WindowHandle",
         .meaning = "one window, by its `label`; every method of a handle whose window has "
                    "closed rejects with `window not found: LABEL`",
         .members =
             {
                 {"title(): Promise<string>", "the title", {}, "window.title", R"("Ordovan")"},
                 {"setTitle(title: string): Promise<null>", "null", {}, "window.setTitle", "null"},
                 {"show(): Promise<null>", "null", {}, "window.show", "null"},
                 {"hide(): Promise<null>", "null", {}, "window.hide", "null"},
                 {"setFocus(): Promise<null>", "null", {}, "window.setFocus", "null"},
                 {"center(): Promise<null>", "null", {}, "window.center", "null"},
                 {"minimize(): Promise<null>", "null", {}, "window.minimize", "null"},
                 {"unminimize(): Promise<null>", "null", {}, "window.unminimize", "null"},
                 {"maximize(): Promise<null>", "null", {}, "window.maximize", "null"},
                 {"unmaximize(): Promise<null>", "null", {}, "window.unmaximize", "null"},
                 {"toggleMaximize(): Promise<null>", "null", {}, "window.toggleMaximize", "null"},
                 {"isMaximized(): Promise<boolean>",
                  "whether maximized",
                  {},
                  "window.isMaximized",
                  "false"},
                 {"isMinimized(): Promise<boolean>",
                  "whether minimized",
                  {},
                  "window.isMinimized",
                  "false"},
                 {"isVisible(): Promise<boolean>", "whether shown", {}, "window.isVisible", "true"},
                 {"isFocused(): Promise<boolean>",
                  "whether it has the keyboard",
                  {},
                  "window.isFocused",
                  "true"},
                 {"isFullscreen(): Promise<boolean>",
                  "whether full screen",
                  {},
                  "window.isFullscreen",
                  "false"},
                 {"setFullscreen(fullscreen: boolean): Promise<null>",
                  "null",
                  {},
                  "window.setFullscreen",
                  "null"},
                 {"close(): Promise<null>",
                  "null; closes as the user would, so the close rules apply to main",
                  {},
                  "window.close",
                  "null"},
                 {"innerSize(): Promise<{ width: number; height: number }>",
                  "the page area, physical pixels (an object, where panel geometries are arrays)",
                  {},
                  "window.innerSize",
                  R"({"width": 1400, "height": 900})"},
                 {"outerPosition(): Promise<{ x: number; y: number }>",
                  "the frame's top-left corner, physical pixels",
                  {},
                  "window.outerPosition",
                  R"({"x": 0, "y": 0})"},
                 {"setSize(width: number, height: number): Promise<null>",
                  "null; the page area in logical pixels, sides above 32 767 become 32 767",
                  {"invalid window size W x H"},
                  "window.setSize",
                  "null"},
                 {"setPosition(x: number, y: number): Promise<null>",
                  "null; the outer position in physical pixels, kept within −32 768 … 32 767",
                  {},
                  "window.setPosition",
                  "null"},
                 {"scaleFactor(): Promise<number>",
                  "the display's scale",
                  {},
                  "window.scaleFactor",
                  "1"},
                 {"startDragging(): Promise<null>",
                  "null; moves the window with the pressed mouse button",
                  {"the window system does not move this window now"},
                  "window.startDragging",
                  "null"},
                 {"startResizeDragging(direction: ResizeDirection): Promise<null>",
                  "null; resizes it by that edge or corner with the pressed mouse button",
                  {"unknown resize direction `D`",
                   "the window system does not resize this window now"},
                  "window.startResizeDragging",
                  "null"},
             }},
        {.path = "opener",
         .type_name = "OpenerGroup",
         .meaning = "addresses for the system's programs",
         .members =
             {
                 {"openUrl(address: string): Promise<null>",
                  "null once handed to the system's browser, mail or telephone program",
                  {"refused to open 'ADDRESS': only mailto:, tel:, http:// and https:// addresses "
                   "are opened",
                   "refused to open an address of N bytes: addresses longer than 32768 bytes are "
                   "not opened",
                   "refused to open 'ADDRESS': it is not a valid address",
                   "refused to open 'ADDRESS': the page opened 5 windows or addresses within 10 s",
                   "the system could not open 'ADDRESS'"},
                  "opener.openUrl",
                  "null"},
             }},
        {.path = "dialog",
         .type_name = "DialogGroup",
         .meaning = "native dialogs, modal to the calling window, answered when the user closes "
                    "them",
         .members =
             {
                 {"open(options?: OpenDialogOptions): Promise<string | string[] | null>",
                  "the chosen path, an array of paths with `multiple`, or null when cancelled",
                  {"invalid args `filters` for command `dialog.open`: expected a list of {name, "
                   "extensions}"},
                  "dialog.open",
                  R"("/home/user/mesures.csv")"},
                 {"save(options?: SaveDialogOptions): Promise<string | null>",
                  "the chosen path, or null when cancelled",
                  {"invalid args `filters` for command `dialog.save`: expected a list of {name, "
                   "extensions}"},
                  "dialog.save",
                  R"("/home/user/rapport.pdf")"},
                 {"message(message: string, options?: MessageDialogOptions): Promise<null>",
                  "null once closed",
                  {R"(invalid args `kind` for command `dialog.message`: expected "info", "warning" or "error")"},
                  "dialog.message",
                  "null"},
                 {"ask(message: string, options?: MessageDialogOptions): Promise<boolean>",
                  "true for Yes, false for No or when closed",
                  {R"(invalid args `kind` for command `dialog.ask`: expected "info", "warning" or "error")"},
                  "dialog.ask",
                  "true"},
                 {"confirm(message: string, options?: MessageDialogOptions): Promise<boolean>",
                  "true for OK, false for Cancel or when closed",
                  {R"(invalid args `kind` for command `dialog.confirm`: expected "info", "warning" or "error")"},
                  "dialog.confirm",
                  "true"},
             }},
        {.path = "event",
         .type_name = "EventGroup",
         .meaning = "the shell's events and the pages' own",
         .members =
             {
                 {"listen<E extends string>(name: E, handler: (event: ShellEvent<E>) => void): "
                  "Promise<() => void>",
                  "a function that stops this listener",
                  {"handler must be a function"},
                  "",
                  ""},
                 {"once<E extends string>(name: E, handler: (event: ShellEvent<E>) => void): "
                  "Promise<() => void>",
                  "the same, for the next event of that name only",
                  {"handler must be a function"},
                  "",
                  ""},
                 {"unlisten<E extends string>(name: E, handler: (event: ShellEvent<E>) => void): "
                  "void",
                  "nothing; stops every listener of that name that uses this handler",
                  {},
                  "",
                  ""},
                 {"emit<E extends string>(name: E, payload?: EventPayload<E>): Promise<null>",
                  "null once sent to the listeners of every shell window, the sender's included",
                  {},
                  "event.emit",
                  "null"},
             }},
    };
    // The reference stays good until the program ends because the table is static and const. Later
    // calls skip the three initialisers above and come straight here, so every caller sees the
    // same objects at the same addresses and may keep views into them.
    return table;
}

}  // namespace

// The table's only way out of the unnamed namespace. Callers get the groups in the order they are
// written above, app first and event last, so moving a group or a member changes the order for
// whoever walks the span. The handles' methods form a group of their own, right after window,
// although their channel names also begin with "window.".
std::span<const GroupDoc> interface_groups() {
    // The vector turns into a span, a pointer and a length, without copying any group. This works
    // only because groups() returns a reference to a lasting object; were it to return the vector
    // by value, this would not compile or would leave the span pointing at freed memory.
    return groups();
}

// The result is a view into the signature's own characters, not a new string; it stays valid as
// long as that text does, even when the MemberDoc passed in was a short-lived copy. The name is
// not always the last part of the channel: getByLabel has the channel window.exists, so neither
// can be worked out from the other.
std::string_view member_name(const MemberDoc& member) {
    // find_first_of looks for either character, not for the pair. In "getName(): Promise<string>"
    // the parenthesis at index 7 comes first and gives getName; in "listen<E extends string>(name:
    // E, …" the angle bracket at index 6 gives listen, where searching for the parenthesis alone
    // would keep the type parameter. With neither character present the search returns npos and
    // substr yields the whole signature; an empty signature yields an empty name.
    return member.signature.substr(0, member.signature.find_first_of("(<"));
}

}  // namespace ordovan::commands::page_api
