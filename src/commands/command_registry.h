// What a page may call: the native commands by name (one table of rows) and the page
// interface's methods (its groups' rows), and the one dispatch that finds a row, runs its body
// at once, on a worker pool or until it is done, and answers the page.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "commands/app_state.h"
#include "config/app_config.h"
#include "config/backend_endpoint.h"
#include "editions/edition.h"
#include "platform/arguments.h"
#include "platform/json.h"
#include "platform/port_listeners.h"
#include "shell/file_handoff.h"
#include "shell/handlers.h"
#include "shell/shell.h"

namespace ordovan::commands {

enum class Mode {
    immediate,  // runs on the calling thread
    // Answers like an immediate command, in the window's call order, but waits for the backend
    // on the relay thread, one relay after another, so the windows stay responsive meanwhile.
    relay,
    task,   // runs on the worker pool and answers from there
    later,  // starts on the calling thread and answers once done (a dialog the user closes)
};

// What every command of this run may use. Everything referred to must outlive the worker
// pool's jobs, which it does when it lives as long as the AppState.
struct CommandContext {
    shell::Shell& shell;
    AppState& state;
    config::ConfigStores config_stores;
    std::filesystem::path ui_state_file;
    const editions::EditionManifest& edition;
    // Where the backend's local API answers.
    std::string backend_host{config::backend_host};
    int backend_port = config::backend_port;
    // What every request that carries the token or the user's data is checked against; none in
    // tests whose backend is a server of their own.
    platform::BackendChecks backend_checks;
    // Bytes read for pages wait there until their page fetches them.
    std::shared_ptr<shell::FileHandoff> file_handoff;
    // Starts the backend again; none when no backend is the shell's.
    std::function<std::expected<void, std::string>()> restart_backend;
};

// One call as its body sees it.
struct CommandRequest {
    const CommandContext& context;
    platform::Arguments arguments;
    std::string_view window_label;  // the window whose page called
    std::string_view page_origin;   // the calling page's ("scheme://host:port")
    shell::DocumentId page_document = 0;
};

// The page's answer: a value, or an error text.
using CommandResult = std::expected<platform::Json, std::string>;

// An outcome as the page receives it; nothing to return reads as null.
template <typename T>
CommandResult as_answer(std::expected<T, std::string> outcome) {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if constexpr (std::is_void_v<T>) {
        return platform::Json(nullptr);
    } else {
        return platform::Json(std::move(*outcome));
    }
}

// A body reads its arguments through `request.arguments` first, and returns at the first
// failing one before doing anything; its value or error is the page's answer.
using CommandBody = CommandResult (*)(const CommandRequest& request);
// The same for Mode::later, whose answer is given through `reply`, from any thread. The
// request lasts only as long as the call: what the work needs later it copies.
using LaterBody = void (*)(const CommandRequest& request, shell::Reply reply);

struct CommandRow {
    // A row whose body's value is the answer; Mode::later rows take a LaterBody instead (a
    // table that mixes them up does not compile).
    constexpr CommandRow(std::string_view name, Mode mode, CommandBody body)
        : name(name), mode(mode), body(body) {
        if (mode == Mode::later) throw std::logic_error("a Mode::later row takes a LaterBody");
    }
    constexpr CommandRow(std::string_view name, LaterBody body)
        : name(name), mode(Mode::later), body(body) {}

    std::string_view name;
    Mode mode;
    // A LaterBody for Mode::later, a CommandBody for the others.
    std::variant<CommandBody, LaterBody> body;
};

// The commands of the product, in their order.
std::span<const CommandRow> command_table();

// Answers the call exactly once. A command: "command <name> not found" when the table has no
// row of that exact name, otherwise the body's value or error, in the window's call order
// unless it is a task. A page-interface method the same against the page interface's rows,
// each answered as soon as it is done.
void dispatch_command(CommandContext context, shell::CommandCall call, shell::Reply reply);

// A command against another table, which must outlive the task jobs it starts.
void dispatch_command(std::span<const CommandRow> table, CommandContext context,
                      shell::CommandCall call, shell::Reply reply);

}  // namespace ordovan::commands
