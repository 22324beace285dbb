// Driving a shell window as its user does: the keyboard in its page, clicks, and the print dialog.
#pragma once

#include <qnamespace.h>
#include <QPoint>
#include <QString>

#include <filesystem>
#include <string>

class QPrintDialog;
class QWidget;

namespace ordovan::shell::qt {
class ShellWindow;
}

namespace ordovan::testing {

// The open shell window with this label (which must exist).
shell::qt::ShellWindow& window_of(const std::string& label);

// The widget the engine draws the page in, which takes the input.
QWidget& page_input(shell::qt::ShellWindow& window);

// Makes the window the active one, with the keyboard in its page.
void focus(shell::qt::ShellWindow& window);

void press(shell::qt::ShellWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

// A point of the element, `from_left` pixels of the page from its left edge (or its centre).
QPoint point_in(const std::string& label, const QString& element_id, int from_left = -1);

// The user's click on the element: a gesture the page may open a window in answer to.
void click(const std::string& label, const QString& element_id,
           Qt::MouseButton button = Qt::LeftButton, int from_left = -1);

// The print dialog shown now, or null.
QPrintDialog* open_print_dialog();

// Prints through the open dialog to a PDF file at `pdf`; false when the dialog offers no PDF
// printer. The file is written a moment later.
bool print_to_pdf(QPrintDialog& dialog, const std::filesystem::path& pdf);

// Whether `pdf` holds a whole PDF document.
bool is_whole_pdf(const std::filesystem::path& pdf);

}  // namespace ordovan::testing
