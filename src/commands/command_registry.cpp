// What a page may call: the native commands by name (one table of rows) and the page
// interface's methods (its groups' rows), and the one dispatch that finds a row, runs its body
// at once, on a worker pool or until it is done, and answers the page.
#include "commands/command_registry.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "commands/answer_order.h"
#include "commands/general_commands.h"
#include "commands/local_api.h"
#include "commands/page_api/page_interface.h"
#include "config/local_cache.h"
#include "config/product.h"
#include "config/ui_state.h"
#include "echelle/echelle_commands.h"
#include "editions/known_editions.h"
#include "menu/menu_commands.h"
#include "ombrel/ombrel_commands.h"
#include "windows/panel_commands.h"

namespace ordovan::commands {

namespace {

using platform::Json;

CommandResult set_app_language(const CommandRequest& request) {
    auto language = request.arguments.string("language");
    if (!language) return std::unexpected(language.error());
    return as_answer(config::set_app_language(request.context.config_stores, *language));
}

CommandResult get_app_language(const CommandRequest& request) {
    return Json(config::get_app_language(request.context.config_stores));
}

CommandResult read_text_file(const CommandRequest& request) {
    auto path = request.arguments.path("path");
    if (!path) return std::unexpected(path.error());
    return as_answer(commands::read_text_file(*path));
}

CommandResult write_text_file(const CommandRequest& request) {
    auto path = request.arguments.path("path");
    if (!path) return std::unexpected(path.error());
    auto content = request.arguments.string("content");
    if (!content) return std::unexpected(content.error());
    return as_answer(commands::write_text_file(*path, *content));
}

// Never answers: the process is ending, and nothing reaches the page any more.
CommandResult relaunch_app(const CommandRequest& request) {
    commands::relaunch_app(request.context.shell, request.context.state.arguments,
                           request.context.state.ending);
    return platform::Json();
}

LocalApi local_api(const CommandContext& context) {
    return {.host = context.backend_host,
            .port = context.backend_port,
            .token = context.state.security_token.value(),
            .checks = context.backend_checks};
}

CommandResult get_pending_authorizations(const CommandRequest& request) {
    return commands::get_pending_authorizations(local_api(request.context));
}

CommandResult resolve_authorization(const CommandRequest& request) {
    auto client_id = request.arguments.string("clientId");
    if (!client_id) return std::unexpected(client_id.error());
    auto authorized = request.arguments.boolean("authorized");
    if (!authorized) return std::unexpected(authorized.error());
    auto remember = request.arguments.boolean("remember");
    if (!remember) return std::unexpected(remember.error());
    return as_answer(commands::resolve_authorization(local_api(request.context), *client_id,
                                                     *authorized, *remember));
}

CommandResult get_api_access_config(const CommandRequest& request) {
    return commands::get_api_access_config(local_api(request.context));
}

CommandResult set_api_access_mode(const CommandRequest& request) {
    auto mode = request.arguments.string("mode");
    if (!mode) return std::unexpected(mode.error());
    return as_answer(commands::set_api_access_mode(local_api(request.context), *mode));
}

CommandResult revoke_api_client(const CommandRequest& request) {
    auto client_id = request.arguments.string("clientId");
    if (!client_id) return std::unexpected(client_id.error());
    return as_answer(commands::revoke_api_client(local_api(request.context), *client_id));
}

CommandResult is_dev_mode(const CommandRequest&) {
    return Json(false);
}

CommandResult app_version(const CommandRequest&) {
    return Json(std::string(config::app_version));
}

// The page receives a copy; the token is never printed.
CommandResult get_security_token(const CommandRequest& request) {
    return Json(request.context.state.security_token.value());
}

CommandResult list_known_editions(const CommandRequest& request) {
    Json editions = Json::array();
    for (const auto& info : editions::list_known_editions(request.context.edition)) {
        editions.push_back(editions::to_json(info));
    }
    return editions;
}

CommandResult switch_edition(const CommandRequest& request) {
    auto edition_id = request.arguments.string("editionId");
    if (!edition_id) return std::unexpected(edition_id.error());
    return editions::switch_edition(*edition_id);
}

CommandResult current_edition_info(const CommandRequest& request) {
    return editions::to_json(editions::current_edition_info(request.context.edition));
}

CommandResult get_minimize_to_tray(const CommandRequest& request) {
    return Json(config::get_minimize_to_tray(request.context.ui_state_file));
}

CommandResult set_minimize_to_tray(const CommandRequest& request) {
    auto enabled = request.arguments.boolean("enabled");
    if (!enabled) return std::unexpected(enabled.error());
    return as_answer(config::set_minimize_to_tray(request.context.ui_state_file, *enabled));
}

CommandResult get_close_behavior_asked(const CommandRequest& request) {
    return Json(config::get_close_behavior_asked(request.context.ui_state_file));
}

CommandResult set_close_behavior_asked(const CommandRequest& request) {
    auto asked = request.arguments.boolean("asked");
    if (!asked) return std::unexpected(asked.error());
    return as_answer(config::set_close_behavior_asked(request.context.ui_state_file, *asked));
}

CommandResult reset_close_behavior_asked(const CommandRequest& request) {
    return as_answer(config::reset_close_behavior_asked(request.context.ui_state_file));
}

CommandResult get_close_behavior(const CommandRequest& request) {
    return Json(config::get_close_behavior(request.context.ui_state_file));
}

CommandResult set_close_behavior(const CommandRequest& request) {
    auto mode = request.arguments.string("mode");
    if (!mode) return std::unexpected(mode.error());
    return as_answer(config::set_close_behavior(request.context.ui_state_file, *mode));
}

CommandResult get_network_mode(const CommandRequest& request) {
    return Json(config::get_network_mode(request.context.config_stores));
}

CommandResult clear_local_cache(const CommandRequest& request) {
    // What the web engine keeps of the network goes too; the pages' own storage stays.
    request.context.shell.clear_web_caches();
    return as_answer(config::clear_local_cache(request.context.edition.appdata_subdir));
}

// The one list of commands, in the product's order; a name missing here is "not found".
constexpr CommandRow command_rows[] = {
    {"menu_conditions", Mode::immediate, menu::menu_conditions},
    {"sync_panel_checks", Mode::immediate, menu::sync_panel_checks},
    {"read_text_file", Mode::immediate, read_text_file},
    {"write_text_file", Mode::immediate, write_text_file},
    {"set_app_language", Mode::immediate, set_app_language},
    {"get_app_language", Mode::immediate, get_app_language},
    {"relaunch_app", Mode::immediate, relaunch_app},
    {"get_security_token", Mode::immediate, get_security_token},
    {"get_pending_authorizations", Mode::relay, get_pending_authorizations},
    {"resolve_authorization", Mode::relay, resolve_authorization},
    {"get_api_access_config", Mode::relay, get_api_access_config},
    {"set_api_access_mode", Mode::relay, set_api_access_mode},
    {"revoke_api_client", Mode::relay, revoke_api_client},
    {"is_dev_mode", Mode::immediate, is_dev_mode},
    {"list_known_editions", Mode::immediate, list_known_editions},
    {"switch_edition", Mode::immediate, switch_edition},
    {"current_edition_info", Mode::immediate, current_edition_info},
    {"ombrel_info", Mode::task, ombrel::ombrel_info_command},
    {"ombrel_verifier", Mode::task, ombrel::ombrel_verifier_command},
    {"ombrel_executer", Mode::task, ombrel::ombrel_executer_command},
    {"ombrel_interrompre", Mode::task, ombrel::ombrel_interrompre_command},
    {"ombrel_formater", Mode::task, ombrel::ombrel_formater_command},
    {"ombrel_expliquer", Mode::task, ombrel::ombrel_expliquer_command},
    {"ombrel_epingler", Mode::immediate, ombrel::ombrel_epingler_command},
    {"ombrel_bases", Mode::task, ombrel::ombrel_bases_command},
    {"phreeqc_chemin", Mode::immediate, ombrel::phreeqc_chemin_command},
    {"app_version", Mode::immediate, app_version},
    {"get_minimize_to_tray", Mode::immediate, get_minimize_to_tray},
    {"set_minimize_to_tray", Mode::immediate, set_minimize_to_tray},
    {"get_close_behavior_asked", Mode::immediate, get_close_behavior_asked},
    {"set_close_behavior_asked", Mode::immediate, set_close_behavior_asked},
    {"reset_close_behavior_asked", Mode::immediate, reset_close_behavior_asked},
    {"get_close_behavior", Mode::immediate, get_close_behavior},
    {"set_close_behavior", Mode::immediate, set_close_behavior},
    {"get_network_mode", Mode::immediate, get_network_mode},
    {"clear_local_cache", Mode::immediate, clear_local_cache},
    {"fenetre_panneau_ouvrir", Mode::task, windows::fenetre_panneau_ouvrir},
    {"fenetre_panneau_fermer", Mode::task, windows::fenetre_panneau_fermer},
    {"fenetres_panneaux_lister", Mode::immediate, windows::fenetres_panneaux_lister},
    {"fenetre_panneau_deplacer", Mode::task, windows::fenetre_panneau_deplacer},
    {"fenetre_panneau_geometrie", Mode::immediate, windows::fenetre_panneau_geometrie},
    {"ecrans_lister", Mode::immediate, echelle::ecrans_lister},
    {"echelle_info", Mode::immediate, echelle::echelle_info},
    {"echelle_definir", Mode::task, echelle::echelle_definir},
};

const CommandRow* find_row(std::span<const CommandRow> table, std::string_view name) {
    for (const CommandRow& row : table) {
        if (row.name == name) return &row;
    }
    return nullptr;
}

// What sets the two tables apart beyond their rows.
struct TableRules {
    shell::CallTarget target;
    // Immediate and relay answers reach the window in its call order.
    bool in_call_order;
    // The answer for a failure no body foresaw.
    std::string (*unforeseen)(std::string_view name, std::string_view reason);
};

const TableRules command_rules{
    .target = shell::CallTarget::command,
    .in_call_order = true,
    .unforeseen =
        [](std::string_view name, std::string_view reason) {
            return reason.empty() ? fmt::format("command {} failed", name) : std::string(reason);
        },
};

const TableRules page_interface_rules{
    .target = shell::CallTarget::page_interface,
    .in_call_order = false,
    .unforeseen = page_api::unforeseen_failure,
};

CommandRequest request_of(const CommandContext& context, const shell::CommandCall& call) {
    return {context, platform::Arguments(call.name, call.arguments), call.window_label,
            call.page_origin, call.page_document};
}

// An escaping exception would leave the page's promise pending for ever (and end the program
// on a worker), so it becomes the answer instead.
template <typename Work>
auto guarded(const TableRules& rules, std::string_view name, Work work)
    -> std::expected<void, std::string> {
    try {
        work();
        return {};
    } catch (const std::exception& error) {
        return std::unexpected(rules.unforeseen(name, error.what()));
    } catch (...) {
        return std::unexpected(rules.unforeseen(name, ""));
    }
}

CommandResult outcome_of(const TableRules& rules, const CommandRow& row,
                         const CommandContext& context, const shell::CommandCall& call) {
    CommandResult outcome;
    auto ran = guarded(rules, call.name, [&] {
        outcome = std::get<CommandBody>(row.body)(request_of(context, call));
    });
    if (!ran) return std::unexpected(std::move(ran.error()));
    return outcome;
}

void give(const shell::Reply& reply, const CommandResult& outcome) {
    if (outcome) {
        reply.resolve(*outcome);
    } else {
        reply.reject(outcome.error());
    }
}

AnswerOrder& answer_order() {
    static AnswerOrder order;
    return order;
}

std::string not_started(std::string_view name, std::string_view reason) {
    return fmt::format("command {} not started: {}", name, reason);
}

void start_later(const TableRules& rules, const CommandRow& row, const CommandContext& context,
                 const shell::CommandCall& call, const shell::Reply& reply) {
    auto started = guarded(
        rules, call.name, [&] { std::get<LaterBody>(row.body)(request_of(context, call), reply); });
    if (!started) reply.reject(started.error());
}

// The answer now, or once the window's earlier calls have theirs when it holds a ticket.
void answer_in_turn(std::optional<std::uint64_t> ticket, std::string_view window_label,
                    std::function<void()> answer) {
    if (ticket) {
        answer_order().deliver(window_label, *ticket, std::move(answer));
    } else {
        answer();
    }
}

void dispatch(std::span<const CommandRow> table, const TableRules& rules, CommandContext context,
              shell::CommandCall call, shell::Reply reply) {
    const CommandRow* row = find_row(table, call.name);
    if (row != nullptr && row->mode == Mode::task) {
        auto queued = context.state.workers.submit([&rules, row, context, call, reply] {
            give(reply, outcome_of(rules, *row, context, call));
        });
        if (!queued) reply.reject(not_started(call.name, queued.error()));
        return;
    }
    if (row != nullptr && row->mode == Mode::later) {
        return start_later(rules, *row, context, call, reply);
    }
    std::optional<std::uint64_t> ticket;
    if (rules.in_call_order) ticket = answer_order().take(call.window_label);
    if (row == nullptr) {
        answer_in_turn(ticket, call.window_label,
                       [reply, error = shell::not_found_answer(rules.target, call.name)] {
                           reply.reject(error);
                       });
        return;
    }
    if (row->mode == Mode::immediate) {
        answer_in_turn(
            ticket, call.window_label,
            [reply, outcome = outcome_of(rules, *row, context, call)] { give(reply, outcome); });
        return;
    }
    auto queued = context.state.relays.submit([&rules, row, context, call, reply, ticket] {
        answer_in_turn(
            ticket, call.window_label,
            [reply, outcome = outcome_of(rules, *row, context, call)] { give(reply, outcome); });
    });
    if (!queued) {
        answer_in_turn(
            ticket, call.window_label,
            [reply, error = not_started(call.name, queued.error())] { reply.reject(error); });
    }
}

}  // namespace

std::span<const CommandRow> command_table() {
    return command_rows;
}

void dispatch_command(CommandContext context, shell::CommandCall call, shell::Reply reply) {
    if (call.target == shell::CallTarget::page_interface) {
        return dispatch(page_api::page_interface_table(), page_interface_rules, std::move(context),
                        std::move(call), std::move(reply));
    }
    dispatch(command_table(), command_rules, std::move(context), std::move(call), std::move(reply));
}

void dispatch_command(std::span<const CommandRow> table, CommandContext context,
                      shell::CommandCall call, shell::Reply reply) {
    dispatch(table, command_rules, std::move(context), std::move(call), std::move(reply));
}

}  // namespace ordovan::commands
