#include "window/page_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTest>
#include <QWebEngineView>

#include <fstream>
#include <iterator>

#include "shell/qt/shell_window.h"
#include "window/window_harness.h"

namespace ordovan::testing {

using shell::qt::ShellWindow;

ShellWindow& window_of(const std::string& label) {
    return *shell_window(label);
}

QWidget& page_input(ShellWindow& window) {
    return *window.view()->focusProxy();
}

void focus(ShellWindow& window) {
    window.raise();
    window.activateWindow();
    window.view()->setFocus();
    ASSERT_TRUE(wait_until([&] { return window.isActiveWindow(); }, 5s));
    // The engine tells the page a moment later.
    ASSERT_TRUE(wait_until(
        [&] {
            const auto focused =
                evaluate(*window.page(), QStringLiteral("document.hasFocus()"), 2s);
            return focused && focused->toBool();
        },
        5s));
}

void press(ShellWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &page_input(window), key, modifiers);
}

QPrintDialog* open_print_dialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QPrintDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

bool print_to_pdf(QPrintDialog& dialog, const std::filesystem::path& pdf) {
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    auto* file_name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    const int to_pdf =
        printers != nullptr ? printers->findText(QStringLiteral("PDF"), Qt::MatchContains) : -1;
    if (to_pdf < 0 || file_name == nullptr) return false;
    printers->setCurrentIndex(to_pdf);
    file_name->setText(QString::fromStdString(pdf.string()));
    dialog.accept();
    return true;
}

bool is_whole_pdf(const std::filesystem::path& pdf) {
    std::ifstream file(pdf, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return bytes.starts_with("%PDF-") && bytes.find("%%EOF") != std::string::npos;
}

}  // namespace ordovan::testing
