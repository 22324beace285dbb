#include "shell/qt/page_api.h"

#include <QThreadPool>
#include <QtGlobal>

#include <exception>

#include <fmt/format.h>

#include "platform/arguments.h"
#include "shell/page_api/file_system.h"
#include "shell/page_api/interface_version.h"
#include "shell/qt/handed_files_watch.h"
#include "shell/qt/qt_shell.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/system_opener.h"
#include "shell/shell.h"

namespace ordovan::shell::qt {

namespace {

using platform::Json;

template <typename T>
void answer(const Reply& reply, const std::expected<T, std::string>& outcome) {
    if (outcome) {
        if constexpr (std::is_void_v<T>) {
            reply.resolve(Json(nullptr));
        } else {
            reply.resolve(*outcome);
        }
    } else {
        reply.reject(outcome.error());
    }
}

// File work can wait on slow disks; it runs off the UI thread, on a pool of its own so that
// a few slow calls never hold up the rest.
QThreadPool& file_pool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool();
        created->setMaxThreadCount(8);
        return created;
    }();
    return *pool;
}

template <typename Work>
void run_file_work(std::string member, const Reply& reply, Work work) {
    file_pool().start([member = std::move(member), reply, work = std::move(work)] {
        // Anything thrown would end the process inside Qt's pool: it becomes the answer.
        try {
            work();
        } catch (const std::exception& error) {
            reply.reject(fmt::format("fs.{} failed: {}", member, error.what()));
        } catch (...) {
            reply.reject(fmt::format("fs.{} failed", member));
        }
    });
}

// Only the shell's own pages (a notice) may start the backend again.
void restart_backend(QtShell& shell, const ShellWindow& caller, const Reply& reply) {
    const auto& restart = shell.definition().handlers.restart_backend;
    if (caller.page()->url().scheme().toStdString() != embedded_scheme || !restart) {
        return reply.reject("app.restartBackend is offered to the shell's own pages only");
    }
    if (auto restarted = restart(shell); !restarted) return reply.reject(restarted.error());
    reply.resolve(Json(nullptr));
}

void call_app(QtShell& shell, const ShellWindow& caller, std::string_view member,
              const Reply& reply) {
    if (member == "getName") return reply.resolve(Json(shell.definition().name));
    if (member == "getVersion") return reply.resolve(Json(shell.definition().version));
    if (member == "getShellVersion") return reply.resolve(Json(std::string(qVersion())));
    if (member == "getInterfaceVersion") {
        return reply.resolve(Json(std::string(page_api::interface_version)));
    }
    if (member == "restartBackend") return restart_backend(shell, caller, reply);
    reply.reject(unknown_method(fmt::format("app.{}", member)));
}

void open_url(ShellWindow& caller, const Json& arguments, const Reply& reply) {
    const platform::Arguments reader("opener.openUrl", arguments);
    auto url = reader.string("url");
    if (!url) return reply.reject(url.error());
    if (auto opened = open_with_system(*url, caller.page()->openings(), /*user_initiated=*/true);
        !opened) {
        return reply.reject(opened.error());
    }
    reply.resolve(Json(nullptr));
}

// Bytes go to the page by address: through the channel they would travel as text, copied
// several times over on the way.
void read_file(QtShell& shell, ShellWindow& caller, const Json& arguments, const Reply& reply) {
    page_api::HandoffOwner owner{HandedFilesWatch::document_of(*caller.page()),
                                 caller.page()->origin().toStdString()};
    run_file_work("readFile", reply, [arguments, owner, handoff = shell.file_handoff(), reply] {
        auto name = page_api::hand_over_file(arguments, *handoff, owner);
        if (!name) return reply.reject(name.error());
        reply.resolve(Json(handed_file_url(*name)));
    });
}

// Many bytes to write come as a blob of the page, which the engine itself reads.
void write_from_blob(QtShell& shell, ShellWindow& caller, const Json& arguments,
                     const Reply& reply) {
    auto write = page_api::blob_write(arguments, caller.page()->origin().toStdString());
    if (!write) return reply.reject(write.error());
    shell.blob_writes().start(*caller.page(), std::move(*write), reply);
}

// Delivered to every window's listeners, the sender's own included.
void emit_to_all(QtShell& shell, const Json& arguments, const Reply& reply) {
    const platform::Arguments reader("event.emit", arguments);
    auto name = reader.string("event");
    if (!name) return reply.reject(name.error());
    const Json payload = arguments.is_object() && arguments.contains("payload")
                             ? arguments["payload"]
                             : Json(nullptr);
    for (const auto& window : shell.windows())
        (void)window->emit_event(*name, payload);
    reply.resolve(Json(nullptr));
}

}  // namespace

std::string unknown_method(std::string_view method) {
    return fmt::format("{} is not a method of the shell's page interface", method);
}

void call_page_api(QtShell& shell, ShellWindow& caller, std::string_view method,
                   const Json& arguments, const Reply& reply) {
    const std::size_t dot = method.find('.');
    const std::string_view group = method.substr(0, dot);
    const std::string_view member = dot == std::string_view::npos ? "" : method.substr(dot + 1);
    if (group == "app") return call_app(shell, caller, member, reply);
    if (method == "fs.readFile") return read_file(shell, caller, arguments, reply);
    if (method == "fs.writeFileFrom") return write_from_blob(shell, caller, arguments, reply);
    if (group == "fs") {
        run_file_work(std::string(member), reply, [member = std::string(member), arguments, reply] {
            answer(reply, page_api::call_file_system(member, arguments));
        });
        return;
    }
    if (group == "window") return call_window_api(shell, caller, member, arguments, reply);
    if (group == "dialog") return call_dialog_api(caller, member, arguments, reply);
    if (method == "opener.openUrl") return open_url(caller, arguments, reply);
    if (method == "event.emit") return emit_to_all(shell, arguments, reply);
    reply.reject(unknown_method(method));
}

}  // namespace ordovan::shell::qt
