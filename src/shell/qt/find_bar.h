// Find in page: a small bar over the bottom-right corner of a window's page (clear of the title
// bar the main window's page draws at its top), with the match count.
#pragma once

#include <QFrame>

class QLabel;
class QLineEdit;
class QWebEngineFindTextResult;
class QWebEngineView;

namespace ordovan::shell::qt {

class ShellWindow;

class FindBar : public QFrame {
    Q_OBJECT
public:
    explicit FindBar(ShellWindow& window);

    // Shows the bar with its text selected, ready for typing.
    void open();
    // The next or previous match of the text; opens the bar first when it has no text.
    void find(bool backward);
    // Hides the bar and clears the highlight.
    void close_bar();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(bool backward);
    void show_result(const QWebEngineFindTextResult& result);
    void place();

    ShellWindow& window_;
    // The window's view, which the bar watches. Its events still come while the window is
    // being destroyed, when the window may no longer be asked anything.
    QWebEngineView* const view_;
    QLineEdit* field_;
    QLabel* count_;
};

// The find keys of the window; the bar itself is made when they are first pressed.
void attach_find_bar(ShellWindow& window);

}  // namespace ordovan::shell::qt
