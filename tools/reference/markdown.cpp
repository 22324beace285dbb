/*
 * Builds the whole command reference as one string of Markdown. reference_markdown starts that
 * string from the fixed introduction and hands it by reference to one writer after another, and
 * each appends its section at the end, so the order of the calls is the order of the document. The
 * writers read the command, group, event and menu tables afresh and keep no state between them.
 * Text on its way into a table row or a code span goes through cell and code, and where both apply
 * cell runs inside code.
 */
#include "markdown.h"

#include <fmt/format.h>

#include "commands/command_reference.h"
#include "commands/command_registry.h"
#include "commands/page_api/interface_reference.h"
#include "commands/page_api/interface_version.h"
#include "events.h"
#include "menu_items.h"

namespace ordovan::reference {

namespace {

using commands::Mode;

// A Markdown code span that holds any text, backticks included.
std::string code(std::string_view text) {
    // With a backtick inside, a`b becomes `` a`b ``. The doubled fence lets the single backtick
    // stand in the span, and the padding spaces, which Markdown strips, keep a backtick at either
    // end apart from the fence.
    const bool ticks = text.find('`') != std::string_view::npos;
    return ticks ? fmt::format("`` {} ``", text) : fmt::format("`{}`", text);
}

// Table cells keep to one line and do not end the cell.
std::string cell(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        // A bare pipe would start a new column, so the type string|null is written string\|null.
        // Tables in GitHub's Markdown honour this escape within code spans too.
        if (c == '|') {
            escaped += "\\|";
        } else if (c == '\n') {
            // A line break would end the table row, so the text is joined with a space.
            escaped += ' ';
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// An empty list gives an empty string. write_command tests for that before it writes its sentence,
// while write_groups lets it stand as an empty cell.
std::string codes(const std::vector<std::string_view>& texts) {
    std::string joined;
    for (const std::string_view text : texts) {
        if (!joined.empty()) joined += ", ";
        joined += code(text);
    }
    return joined;
}

// The result completes the sentence "Runs ...." in write_command, so each text starts in lower
// case and has no full stop. There is no default case, which lets a compiler that checks switches
// over enums point out a Mode added later.
std::string_view how_it_runs(Mode mode) {
    switch (mode) {
        case Mode::immediate:
            return "at once, answered in the window's call order";
        case Mode::relay:
            return "in the window's call order, waiting for the backend on the relay thread "
                   "(see the relays below)";
        case Mode::task:
            return "in the background; its answer may come before or after later calls' (see "
                   "the background commands below)";
        case Mode::later:
            return "until the user or the web engine is done; its answer may come before or "
                   "after later calls'";
    }
    // Reached just for a value outside the cases above; the sentence then has nothing after
    // "Runs".
    return "";
}

constexpr std::string_view introduction = R"(# Command reference

Every page command, group method, event and menu item of the shell, for the authors of the
backend's pages. This file is generated from the shell's own tables by `tools/reference`, and a
test fails when it differs from them; after changing a table, write it again with
`cmake --build build --target update_reference`. The types are those of
[`ordovan-shell.d.ts`](page-kit/ordovan-shell.d.ts); [page-api.md](page-api.md) tells how the
interface behaves, [backend.md](backend.md) what the shell asks of the backend.

)";

// Written by hand, unlike the sections built from tables: when one of these general texts or
// limits changes in the shell, it has to be changed here as well. The string is appended without
// formatting, so braces in it would need no doubling.
constexpr std::string_view rejections = R"(## Rejections

A call that fails rejects its promise with a string: never an `Error` object, never a code.
Besides each command's own texts below, any call may reject with:

| text | when |
|---|---|
| `command NAME not found` | no command has that exact, case-sensitive name (also for a group method given to `invoke`) |
| `command NAME missing required key KEY` | a required argument is absent |
| ``invalid args `KEY` for command `NAME`: invalid type: FOUND, expected KIND`` | an argument of the wrong JSON kind; FOUND is `string "yes"`, ``integer `5` ``, ``floating point `1.5` ``, ``boolean `true` ``, `null`, `sequence` or `map`; KIND is `a string`, `a boolean`, `f64` (a number), `i32`, `u64`, `a sequence` (a list) or `an array of length 4` (a geometry) |
| ``invalid args `KEY` for command `NAME`: invalid value: FOUND, expected KIND`` | an integer out of its range (`i32`, `u64`) |
| ``invalid args `KEY` for command `NAME`: invalid length N, expected an array of length 4`` | a geometry of another length |
| `command NAME failed` | a failure the command did not foresee |
| `the shell is still starting` | a call before the shell has set itself up |

Arguments are read in the order listed; the first that fails decides the text, and the command
does nothing. Keys a command does not read are ignored, and an optional argument given as `null`
is absent. Group methods reject with the same texts, their NAME being `group.method`
(`fs.readTextFile`), and with `NAME is not a method of the shell's page interface` for a method
no group has.

**Background commands** may also reject with
`command NAME not started: too many background jobs: 4096 are waiting already` or
`command NAME not started: could not start a worker thread: REASON`.

**Relays** (the commands that ask the backend's local API) may also reject with
`Le serveur local est arrêté`, `Le serveur local redémarre après un arrêt`,
`HTTP status client error (STATUS REASON) for url (URL)` (`server error` from 500),
`error sending request for url (URL): REASON` — REASON `connection refused or timed out`,
`no complete reply before the read time-out`, `the reply is larger than the limit of 1048576 bytes`
or `the reply was cut short` — a text saying that the connection did not reach the backend, and
the JSON reader's text for a body that is not JSON.

)";

// The registry row gives the way the command runs; everything else comes from its description. The
// two must belong to the same command, which write_commands ensures by comparing names.
void write_command(std::string& out, const commands::CommandRow& row,
                   const commands::CommandDoc& doc) {
    out += fmt::format("### {}\n\nRuns {}.\n\n", code(doc.name), how_it_runs(row.mode));
    if (doc.arguments.empty()) {
        out += "No arguments.\n\n";
    } else {
        out += "| argument | type | | meaning |\n|---|---|---|---|\n";
        for (const commands::ArgumentDoc& argument : doc.arguments) {
            // The four values match the header above, whose third column has no title because
            // "required" or "optional" speaks for itself. The meaning is free text and therefore
            // goes through cell.
            out += fmt::format(
                "| {} | {} | {} | {} |\n", code(argument.key), commands::kind_name(argument.kind),
                argument.presence == commands::Presence::required ? "required" : "optional",
                cell(argument.meaning));
        }
        out += '\n';
    }
    // The full stop is added here, so the reply text in the table goes without one.
    out += fmt::format("Answers {}: {}.\n\n", code(doc.reply_type), doc.reply);
    if (!doc.errors.empty()) out += fmt::format("Rejects with {}.\n\n", codes(doc.errors));
}

void write_commands(std::string& out) {
    out +=
        "## Commands\n\n`window.ordovanShell.invoke(NAME, ARGUMENTS)`, in the registry's "
        "order.\n\n";
    // The outer loop sets the order and the inner one finds the description by name. A row without
    // a description is passed over silently here; the program's main compares both tables first
    // and stops on a mismatch.
    for (const commands::CommandRow& row : commands::command_table()) {
        for (const commands::CommandDoc& doc : commands::command_docs()) {
            if (doc.name == row.name) write_command(out, row, doc);
        }
    }
}

void write_groups(std::string& out) {
    out +=
        "## Groups\n\nBesides `invoke`, `window.ordovanShell` has these members. They travel "
        "on the same channel but are not page commands.\n\n";
    for (const commands::page_api::GroupDoc& group : commands::page_api::interface_groups()) {
        out += fmt::format("### {}\n\n{}.\n\n| member | gives | rejects with |\n|---|---|---|\n",
                           code(group.path), group.meaning);
        for (const commands::page_api::MemberDoc& member : group.members) {
            // cell works on the signature before code wraps it, so the escape ends up within the
            // span. The errors go the other way round: codes joins the finished spans and cell
            // then escapes the whole list.
            out += fmt::format("| {} | {} | {} |\n", code(cell(member.signature)),
                               cell(member.reply), cell(codes(member.errors)));
        }
        // The blank line ends the table, so that the next group's heading is not taken for part of
        // it.
        out += '\n';
    }
}

void write_events(std::string& out) {
    out +=
        "## Events\n\nFor `event.listen(NAME, handler)`: the handler receives "
        "`{event: NAME, payload}`.\n\n| event | sent to | payload | |\n|---|---|---|---|\n";
    for (const EventDoc& event : shell_events()) {
        // sent_to is inserted as it stands, so its text must hold neither a pipe nor a line break;
        // the payload type and description are escaped.
        out += fmt::format("| {} | {} | {} | {} |\n", code(event.name), event.sent_to,
                           code(cell(event.payload_type)), cell(event.payload));
    }
    out += '\n';
}

void write_menu(std::string& out) {
    out += R"(## Menu items

A click on a command item sends `ordovan://menu` with its id to the window whose menu bar was
clicked — the main window, or a panel window for a click in its own menu bar — and then runs the
item's script in that window's page. Each script checks its global before calling it, so an item
whose global the page lacks does nothing; what an item does may depend on the page's state (the
project items look at `window.projectMenu.hasProject`). An item whose submenu names a module is
in the bar only when the edition or its add-ons have it (`menu_conditions` tells the page).
Places are given by their English labels.

| id | place | module | script |
|---|---|---|---|
)";
    for (const MenuItemDoc& item : menu_items()) {
        // An empty script marks an item that the shell carries out itself. The wording speaks of
        // quitting, so another kind of item with an empty script would need its own text here.
        const std::string script =
            item.script.empty()
                ? std::string("none: the shell quits, as every deliberate quit does")
                : code(cell(item.script));
        out +=
            fmt::format("| {} | {} | {} | {} |\n", code(item.id), item.place, item.module, script);
    }
}

}  // namespace

std::string reference_markdown() {
    std::string out(introduction);
    out += fmt::format("Page interface version {} (`app.getInterfaceVersion()`).\n\n",
                       code(commands::page_api::interface_version));
    out += rejections;
    write_commands(out);
    write_groups(out);
    write_events(out);
    write_menu(out);
    return out;
}

}  // namespace ordovan::reference
