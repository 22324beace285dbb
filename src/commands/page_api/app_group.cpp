// The app group: the program, and the start of the backend again from the shell's own pages.
#include <fmt/format.h>

#include "commands/page_api/groups.h"
#include "commands/page_api/interface_version.h"
#include "config/product.h"

namespace ordovan::commands::page_api {

namespace {

using platform::Json;

CommandResult get_name(const CommandRequest&) {
    return Json(std::string(config::app_name));
}

CommandResult get_version(const CommandRequest&) {
    return Json(std::string(config::app_version));
}

CommandResult get_shell_version(const CommandRequest& request) {
    return Json(request.context.shell.runtime_version());
}

CommandResult get_interface_version(const CommandRequest&) {
    return Json(std::string(interface_version));
}

// Only the shell's own pages (a notice) may start the backend again: the embedded pages' host,
// not the handed files'.
CommandResult restart_backend(const CommandRequest& request) {
    const bool own_page = request.page_origin.starts_with(
        fmt::format("{}://{}:", shell::embedded_scheme, shell::embedded_pages_host));
    if (!own_page || !request.context.restart_backend) {
        return std::unexpected(
            std::string("app.restartBackend is offered to the shell's own pages only"));
    }
    if (auto restarted = request.context.restart_backend(); !restarted) {
        return std::unexpected(restarted.error());
    }
    return Json(nullptr);
}

constexpr CommandRow rows[] = {
    {"app.getName", Mode::immediate, get_name},
    {"app.getVersion", Mode::immediate, get_version},
    {"app.getShellVersion", Mode::immediate, get_shell_version},
    {"app.getInterfaceVersion", Mode::immediate, get_interface_version},
    {"app.restartBackend", Mode::immediate, restart_backend},
};

}  // namespace

std::span<const CommandRow> app_rows() {
    return rows;
}

}  // namespace ordovan::commands::page_api
