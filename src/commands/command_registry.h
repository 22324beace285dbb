// The native commands a page may call by name: one table of rows, and the dispatch that finds a
// row, runs its body at once or on the worker pool, and answers the page.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "commands/app_state.h"
#include "config/app_config.h"
#include "config/backend_endpoint.h"
#include "editions/edition.h"
#include "platform/arguments.h"
#include "platform/json.h"
#include "platform/port_listeners.h"
#include "shell/handlers.h"
#include "shell/shell.h"

namespace ordovan::commands {

enum class Mode {
    immediate,  // runs on the calling thread
    // Answers like an immediate command, in the window's call order, but waits for the backend
    // on the relay thread, one relay after another, so the windows stay responsive meanwhile.
    relay,
    task,  // runs on the worker pool and answers from there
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
};

// One call as its body sees it.
struct CommandRequest {
    const CommandContext& context;
    platform::Arguments arguments;
    std::string_view window_label;  // the window whose page called
};

// A body reads its arguments through `request.arguments` first, and returns at the first
// failing one before doing anything; its value or error is the page's answer.
using CommandBody = std::expected<platform::Json, std::string> (*)(const CommandRequest& request);

struct CommandRow {
    std::string_view name;
    Mode mode;
    CommandBody body;
};

// The commands of the product, in their order.
std::span<const CommandRow> command_table();

// Answers the call exactly once: "command <name> not found" when the table has no row of that
// exact name, otherwise the body's value or error.
void dispatch_command(CommandContext context, shell::CommandCall call, shell::Reply reply);

// The same against another table, which must outlive the task jobs it starts.
void dispatch_command(std::span<const CommandRow> table, CommandContext context,
                      shell::CommandCall call, shell::Reply reply);

}  // namespace ordovan::commands
