/*
 * Shows a dialog request as a Qt file dialog or message box and hands the user's answer to a
 * callback. show_dialog chooses the builder by the request's kind; the builder creates the dialog
 * as a child of the parent, connects its finished signal and opens it without waiting. The
 * callback moves along into that handler, and the request is read only while the dialog is built,
 * so it need not outlive the call.
 */
#include "shell/qt/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "shell/qt/qt_text.h"

namespace ordovan::shell::qt {

namespace {

// "Images (*.png *.jpg)", as the file dialog takes a filter.
QStringList name_filters(const std::vector<FileFilter>& filters) {
    QStringList named;
    for (const FileFilter& filter : filters) {
        QStringList patterns;
        for (const std::string& extension : filter.extensions)
            patterns << QStringLiteral("*.") + to_qstring(extension);
        named << QStringLiteral("%1 (%2)").arg(to_qstring(filter.name), patterns.join(' '));
    }
    return named;
}

void show_file_dialog(QWidget& parent, const DialogRequest& request,
                      std::function<void(DialogAnswer)> done) {
    auto* dialog =
        new QFileDialog(&parent, to_qstring(request.title), to_qstring(request.default_path));
    // The deletion on closing goes through the event loop, so the finished handler can still read
    // the selection.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!request.filters.empty()) dialog->setNameFilters(name_filters(request.filters));
    // The order settles conflicting wishes: saving ignores `folder` and `many`, and a folder
    // request ignores `many`.
    if (request.kind == DialogRequest::Kind::save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
    } else if (request.folder) {
        dialog->setFileMode(QFileDialog::Directory);
    } else {
        dialog->setFileMode(request.many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [dialog, done = std::move(done)](int result) {
                         // The paths are filled in whatever the result, and a cancelled dialog may
                         // still have a selection, so `accepted` has to be read before them.
                         DialogAnswer answer{.accepted = result == QDialog::Accepted};
                         for (const QString& path : dialog->selectedFiles())
                             answer.paths.push_back(path.toStdString());
                         done(std::move(answer));
                     });
    dialog->open();
}

QMessageBox::Icon icon_of(DialogRequest::Level level) {
    switch (level) {
        case DialogRequest::Level::warning:
            return QMessageBox::Warning;
        case DialogRequest::Level::error:
            return QMessageBox::Critical;
        case DialogRequest::Level::info:
            // Leaves the switch for the return below, which also covers a value outside the
            // enumeration.
            break;
    }
    return QMessageBox::Information;
}

void show_message_box(QWidget& parent, const DialogRequest& request,
                      std::function<void(DialogAnswer)> done) {
    const QMessageBox::StandardButton accept =
        request.buttons == DialogRequest::Buttons::yes_no ? QMessageBox::Yes : QMessageBox::Ok;
    // The accepting button is there in each case; a request for neither pair gets OK alone.
    QMessageBox::StandardButtons buttons = accept;
    if (request.buttons == DialogRequest::Buttons::yes_no) buttons |= QMessageBox::No;
    if (request.buttons == DialogRequest::Buttons::ok_cancel) buttons |= QMessageBox::Cancel;
    auto* box = new QMessageBox(icon_of(request.level), to_qstring(request.title),
                                to_qstring(request.message), buttons, &parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QDialog::finished, box, [box, accept, done = std::move(done)](int) {
        // Compares buttons because the signal's number is a button code here, not Accepted or
        // Rejected. With yes_no, Yes gives true and No gives false; the paths stay empty.
        done(DialogAnswer{.accepted = box->clickedButton() == box->button(accept)});
    });
    box->open();
}

}  // namespace

void show_dialog(QWidget& parent, const DialogRequest& request,
                 std::function<void(DialogAnswer)> done) {
    if (request.kind == DialogRequest::Kind::message) {
        return show_message_box(parent, request, std::move(done));
    }
    show_file_dialog(parent, request, std::move(done));
}

}  // namespace ordovan::shell::qt
