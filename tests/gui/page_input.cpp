/*
 * Finds the shell's windows and their page widgets by label and sends them Qt key and mouse
 * events, as if a user sat at the screen. A click asks the page where an element is, scales the
 * answer to the widget's pixels and lands there. A key goes to whatever holds the keyboard, so
 * tests that mean the page call focus first. The print helpers run in order: find the dialog,
 * accept it, then poll the file until it is complete.
 */
#include "gui/page_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QTest>
#include <QWebEngineView>

#include <fstream>
#include <iterator>

#include "gui/window_harness.h"
#include "shell/qt/shell_window.h"

namespace ordovan::testing {

using shell::qt::ShellWindow;

ShellWindow& window_of(const std::string& label) {
    return *shell_window(label);
}

QWidget& page_input(ShellWindow& window) {
    // The web view hands focus to an inner widget, and events must go to that one to reach the
    // page.
    return *window.view()->focusProxy();
}

void focus(ShellWindow& window) {
    window.raise();
    window.activateWindow();
    window.view()->setFocus();
    // Activation is granted by the window system later, so it is polled. A failure here returns
    // from this function only; the caller goes on.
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
    // Null when no window of the application has the focus; the key then goes straight to the
    // page's widget.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : &page_input(window), key, modifiers);
}

QPoint point_in(const std::string& label, const QString& element_id, int from_left) {
    // For an element at x 10 and 80 wide, -1 gives its centre, 50, and 5 gives 15.
    const auto rect = evaluate(label, QStringLiteral(R"(
        (() => { const r = document.getElementById("%1").getBoundingClientRect();
                 return [%2 < 0 ? r.x + r.width / 2 : r.x + %2, r.y + r.height / 2]; })())")
                                          .arg(element_id)
                                          .arg(from_left));
    const QVariantList xy = rect ? rect->toList() : QVariantList{0, 0};
    // The page measures in its own pixels, which zoom enlarges: 50 at a zoom of 1.25 is 62.5,
    // rounded to 63.
    const double zoom = window_of(label).view()->zoomFactor();
    return QPoint(qRound(xy[0].toDouble() * zoom), qRound(xy[1].toDouble() * zoom));
}

void click(const std::string& label, const QString& element_id, Qt::MouseButton button,
           int from_left) {
    // The engine drops input that comes before the page's first frame: two frames drawn first.
    run_async(label, QStringLiteral("await new Promise((drawn) => "
                                    "requestAnimationFrame(() => requestAnimationFrame(drawn)));"));
    QTest::mouseClick(&page_input(window_of(label)), button, {},
                      point_in(label, element_id, from_left));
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
    // Stays -1 both without the list and without a matching entry, so one test covers the two.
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
    // The end marker comes last, so a file still being written fails this. A file that cannot be
    // opened reads as empty and fails too.
    return bytes.starts_with("%PDF-") && bytes.find("%%EOF") != std::string::npos;
}

}  // namespace ordovan::testing
