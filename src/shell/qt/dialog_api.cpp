// The dialog group of the page interface: file and message dialogs, modal to the calling
// window, opened without a nested event loop and answered when the user closes them.
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/arguments.h"
#include "shell/qt/page_api.h"
#include "shell/qt/shell_window.h"

namespace ordovan::shell::qt {

namespace {

using platform::Json;

QString text_of(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

// "Images (*.png *.jpg)" for {"name": "Images", "extensions": ["png", "jpg"]}.
std::expected<QStringList, std::string> name_filters(const Json& arguments,
                                                     std::string_view method) {
    QStringList filters;
    if (!arguments.is_object() || !arguments.contains("filters") ||
        arguments["filters"].is_null()) {
        return filters;
    }
    const std::string wrong = fmt::format(
        "invalid args `filters` for command `{}`: expected a list of {{name, extensions}}", method);
    const Json& list = arguments["filters"];
    if (!list.is_array()) return std::unexpected(wrong);
    for (const Json& filter : list) {
        if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
            !filter.contains("extensions") || !filter["extensions"].is_array()) {
            return std::unexpected(wrong);
        }
        QStringList patterns;
        for (const Json& extension : filter["extensions"]) {
            if (!extension.is_string()) return std::unexpected(wrong);
            patterns << QStringLiteral("*.") + QString::fromStdString(extension.get<std::string>());
        }
        filters << QStringLiteral("%1 (%2)").arg(
            QString::fromStdString(filter["name"].get<std::string>()), patterns.join(' '));
    }
    return filters;
}

void open_file_dialog(ShellWindow& caller, bool saving, const Json& arguments, const Reply& reply) {
    const std::string method = saving ? "dialog.save" : "dialog.open";
    const platform::Arguments reader(method, arguments);
    auto title = reader.optional_string("title");
    if (!title) return reply.reject(title.error());
    auto default_path = reader.optional_string("defaultPath");
    if (!default_path) return reply.reject(default_path.error());
    auto directory = reader.optional_boolean("directory");
    if (!directory) return reply.reject(directory.error());
    auto multiple = reader.optional_boolean("multiple");
    if (!multiple) return reply.reject(multiple.error());
    auto filters = name_filters(arguments, method);
    if (!filters) return reply.reject(filters.error());

    auto* dialog = new QFileDialog(&caller, text_of(*title), text_of(*default_path));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!filters->isEmpty()) dialog->setNameFilters(*filters);
    const bool many = !saving && multiple->value_or(false);
    if (saving) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    } else if (directory->value_or(false)) {
        dialog->setFileMode(QFileDialog::Directory);
    } else {
        dialog->setFileMode(many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, many, reply](int result) {
        const QStringList chosen = dialog->selectedFiles();
        if (result != QDialog::Accepted || chosen.isEmpty()) return reply.resolve(Json(nullptr));
        if (!many) return reply.resolve(Json(chosen.front().toStdString()));
        Json paths = Json::array();
        for (const QString& path : chosen)
            paths.push_back(path.toStdString());
        reply.resolve(paths);
    });
    dialog->open();
}

enum class Question { none, yes_no, ok_cancel };

void open_message_box(ShellWindow& caller, std::string_view member, Question question,
                      const Json& arguments, const Reply& reply) {
    const std::string method = fmt::format("dialog.{}", member);
    const platform::Arguments reader(method, arguments);
    auto message = reader.string("message");
    if (!message) return reply.reject(message.error());
    auto title = reader.optional_string("title");
    if (!title) return reply.reject(title.error());
    auto kind = reader.optional_string("kind");
    if (!kind) return reply.reject(kind.error());
    const std::string level = kind->value_or("info");
    QMessageBox::Icon icon = QMessageBox::Information;
    if (level == "warning") {
        icon = QMessageBox::Warning;
    } else if (level == "error") {
        icon = QMessageBox::Critical;
    } else if (level != "info") {
        return reply.reject(fmt::format(
            "invalid args `kind` for command `{}`: expected \"info\", \"warning\" or \"error\"",
            method));
    }
    const QMessageBox::StandardButton accept =
        question == Question::yes_no ? QMessageBox::Yes : QMessageBox::Ok;
    QMessageBox::StandardButtons buttons = accept;
    if (question == Question::yes_no) buttons |= QMessageBox::No;
    if (question == Question::ok_cancel) buttons |= QMessageBox::Cancel;

    auto* box =
        new QMessageBox(icon, text_of(*title), QString::fromStdString(*message), buttons, &caller);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, accept, question, reply](int) {
        if (question == Question::none) return reply.resolve(Json(nullptr));
        reply.resolve(Json(box->clickedButton() == box->button(accept)));
    });
    box->open();
}

}  // namespace

void call_dialog_api(ShellWindow& caller, std::string_view member, const Json& arguments,
                     const Reply& reply) {
    if (member == "open") return open_file_dialog(caller, false, arguments, reply);
    if (member == "save") return open_file_dialog(caller, true, arguments, reply);
    if (member == "message")
        return open_message_box(caller, member, Question::none, arguments, reply);
    if (member == "ask")
        return open_message_box(caller, member, Question::yes_no, arguments, reply);
    if (member == "confirm") {
        return open_message_box(caller, member, Question::ok_cancel, arguments, reply);
    }
    reply.reject(unknown_method(fmt::format("dialog.{}", member)));
}

}  // namespace ordovan::shell::qt
