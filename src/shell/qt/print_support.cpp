#include "shell/qt/print_support.h"

#include <QPrintDialog>
#include <QPrinter>

#include <memory>

#include "shell/qt/key_bindings.h"
#include "shell/qt/shell_window.h"
#include "shell/reports.h"

namespace ordovan::shell::qt {

namespace {

// One print at a time per window: the printer lives from the dialog until the web view has
// finished printing on it. The dialog is modal to its window alone and runs no event loop of
// its own, so the other windows and every page's channel go on meanwhile.
class PagePrinter : public QObject {
public:
    explicit PagePrinter(ShellWindow& window) : QObject(&window), window_(window) {
        connect(window.view(), &QWebEngineView::printRequested, this, &PagePrinter::ask);
        connect(window.view(), &QWebEngineView::printFinished, this, &PagePrinter::printed);
        bind_keys(window, PageKey::print, [this] { ask(); });
    }

private:
    void ask() {
        if (printer_) return;
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        auto* dialog = new QPrintDialog(printer_.get(), &window_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this](int result) {
            if (result == QDialog::Accepted) {
                window_.view()->print(printer_.get());
            } else {
                printer_.reset();
            }
        });
        dialog->open();
    }

    void printed(bool success) {
        if (!success) {
            report::print_failed(window_.label());
        }
        printer_.reset();
    }

    ShellWindow& window_;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace

void attach_print_support(ShellWindow& window) {
    new PagePrinter(window);
}

}  // namespace ordovan::shell::qt
