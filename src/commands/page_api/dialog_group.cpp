// The dialog group: file and message dialogs, modal to the calling window, answered when the
// user closes them.
#include <fmt/format.h>

#include "commands/page_api/groups.h"

namespace ordovan::commands::page_api {

namespace {

using platform::Json;
using shell::DialogAnswer;
using shell::DialogRequest;

// {"name": "Images", "extensions": ["png", "jpg"]}, each.
std::expected<std::vector<shell::FileFilter>, std::string> file_filters(
    const platform::Arguments& arguments) {
    std::vector<shell::FileFilter> filters;
    const Json& values = arguments.json();
    if (!values.is_object() || !values.contains("filters") || values["filters"].is_null()) {
        return filters;
    }
    const std::string wrong = fmt::format(
        "invalid args `filters` for command `{}`: expected a list of {{name, extensions}}",
        arguments.command());
    const Json& list = values["filters"];
    if (!list.is_array()) return std::unexpected(wrong);
    for (const Json& filter : list) {
        if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
            !filter.contains("extensions") || !filter["extensions"].is_array()) {
            return std::unexpected(wrong);
        }
        shell::FileFilter read{filter["name"].get<std::string>(), {}};
        for (const Json& extension : filter["extensions"]) {
            if (!extension.is_string()) return std::unexpected(wrong);
            read.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(read));
    }
    return filters;
}

std::expected<DialogRequest, std::string> file_dialog(const platform::Arguments& arguments,
                                                      DialogRequest::Kind kind) {
    auto title = arguments.optional_string("title");
    if (!title) return std::unexpected(title.error());
    auto default_path = arguments.optional_string("defaultPath");
    if (!default_path) return std::unexpected(default_path.error());
    auto folder = arguments.optional_boolean("directory");
    if (!folder) return std::unexpected(folder.error());
    auto many = arguments.optional_boolean("multiple");
    if (!many) return std::unexpected(many.error());
    auto filters = file_filters(arguments);
    if (!filters) return std::unexpected(filters.error());
    const bool opening = kind == DialogRequest::Kind::open;
    return DialogRequest{.kind = kind,
                         .title = title->value_or(""),
                         .default_path = default_path->value_or(""),
                         .filters = std::move(*filters),
                         .folder = opening && folder->value_or(false),
                         .many = opening && many->value_or(false)};
}

std::expected<DialogRequest, std::string> message_box(const platform::Arguments& arguments,
                                                      DialogRequest::Buttons buttons) {
    auto message = arguments.string("message");
    if (!message) return std::unexpected(message.error());
    auto title = arguments.optional_string("title");
    if (!title) return std::unexpected(title.error());
    auto kind = arguments.optional_string("kind");
    if (!kind) return std::unexpected(kind.error());
    const std::string level = kind->value_or("info");
    DialogRequest request{.kind = DialogRequest::Kind::message,
                          .title = title->value_or(""),
                          .message = std::move(*message),
                          .buttons = buttons};
    if (level == "warning") {
        request.level = DialogRequest::Level::warning;
    } else if (level == "error") {
        request.level = DialogRequest::Level::error;
    } else if (level != "info") {
        return std::unexpected(fmt::format(
            "invalid args `kind` for command `{}`: expected \"info\", \"warning\" or \"error\"",
            arguments.command()));
    }
    return request;
}

// Nothing chosen reads as null; one path, or the list of them when the page asked for many.
Json chosen(const DialogRequest& request, const DialogAnswer& answer) {
    if (request.kind == DialogRequest::Kind::message) {
        if (request.buttons == DialogRequest::Buttons::ok) return Json(nullptr);
        return Json(answer.accepted);
    }
    if (!answer.accepted || answer.paths.empty()) return Json(nullptr);
    if (!request.many) return Json(answer.paths.front());
    return Json(answer.paths);
}

void open(const CommandRequest& request, std::expected<DialogRequest, std::string> dialog,
          shell::Reply reply) {
    if (!dialog) return reply.reject(dialog.error());
    auto window = window_named(request, request.window_label);
    if (!window) return reply.reject(window.error());
    (*window)->open_dialog(*dialog, [asked = *dialog, reply](const DialogAnswer& answer) {
        reply.resolve(chosen(asked, answer));
    });
}

template <DialogRequest::Kind kind>
void file(const CommandRequest& request, shell::Reply reply) {
    open(request, file_dialog(request.arguments, kind), std::move(reply));
}

template <DialogRequest::Buttons buttons>
void message(const CommandRequest& request, shell::Reply reply) {
    open(request, message_box(request.arguments, buttons), std::move(reply));
}

constexpr CommandRow rows[] = {
    {"dialog.open", file<DialogRequest::Kind::open>},
    {"dialog.save", file<DialogRequest::Kind::save>},
    {"dialog.message", message<DialogRequest::Buttons::ok>},
    {"dialog.ask", message<DialogRequest::Buttons::yes_no>},
    {"dialog.confirm", message<DialogRequest::Buttons::ok_cancel>},
};

}  // namespace

std::span<const CommandRow> dialog_rows() {
    return rows;
}

}  // namespace ordovan::commands::page_api
