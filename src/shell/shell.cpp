/*
 * Takes a page's call from the channel to the command handler, and the answer back to the page. A
 * message must pass the grant, then the strict parse of its arguments, then the test for a
 * handler; the first that fails rejects the reply and ends the matter. Resolved or rejected, an
 * answer leaves through one send, where a flag in the reply's shared state lets the first one
 * through and drops the rest.
 */
#include "shell/shell.h"
#include "shell/handlers.h"

#include <fmt/format.h>

#include "shell/refusals.h"
#include "shell/reports.h"

namespace ordovan::shell {

std::string embedded_page_url(std::string_view page_name) {
    return fmt::format("{}://{}/{}", embedded_scheme, embedded_pages_host, page_name);
}

std::string handed_file_url(std::string_view name) {
    return fmt::format("{}://{}/{}", embedded_scheme, handed_files_host, name);
}

std::string not_found_answer(CallTarget target, std::string_view name) {
    if (target == CallTarget::page_interface) {
        return fmt::format("{} is not a method of the shell's page interface", name);
    }
    return fmt::format("command {} not found", name);
}

void receive_channel_message(Shell& shell, const ShellHandlers& handlers, ChannelMessage message,
                             Reply reply) {
    // The channel is only opened to granted pages; a message that arrives anyway is refused.
    CommandCall& call = message.call;
    if (!message.granted) {
        report::call_refused(call.name, message.refused_page_address, call.window_label);
        return reply.reject(refusal::channel_not_granted());
    }
    // Parsed after the grant is settled, so the arguments of a refused page are not even read.
    auto arguments = platform::parse_json_strict(message.arguments_json);
    if (!arguments) return reply.reject(refusal::invalid_arguments(arguments.error()));
    call.arguments = std::move(*arguments);
    if (!handlers.command) return reply.reject(not_found_answer(call.target, call.name));
    // From here the handler owns the reply and may answer during this call or later from another
    // thread.
    handlers.command(shell, std::move(call), std::move(reply));
}

std::string_view page_end_name(PageEndKind kind) {
    switch (kind) {
        case PageEndKind::normal:
            return "normal";
        case PageEndKind::abnormal:
            return "abnormal";
        case PageEndKind::crashed:
            return "crashed";
        case PageEndKind::killed:
            return "killed";
    }
    // Reached only by a value that has no case above; without a default label a compiler can still
    // warn about a kind left out.
    return "normal";
}

void Reply::resolve(const platform::Json& value) const {
    // Invalid UTF-8 in a value cannot reach the page as JSON; it becomes the error instead.
    auto text = platform::to_compact_json(value);
    if (text) {
        send(true, std::move(*text));
    } else {
        send(false, text.error());
    }
}

void Reply::reject(std::string_view error) const {
    send(false, std::string(error));
}

void Reply::send(bool ok, std::string payload) const {
    // The exchange sets the flag and returns its old value in one step: when two threads answer
    // together, just one sees false and calls the sender.
    if (state_->answered.exchange(true)) return;
    state_->sender(ok, std::move(payload));
}

}  // namespace ordovan::shell
