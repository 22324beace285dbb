#include "shell/qt/full_screen.h"

#include <QByteArray>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineSettings>

#include <optional>
#include <vector>

#include "shell/qt/key_bindings.h"
#include "shell/qt/shell_window.h"

namespace ordovan::shell::qt {

namespace {

class PageFullScreen : public QObject {
public:
    explicit PageFullScreen(ShellWindow& window)
        : QObject(&window),
          window_(window),
          // The engine leaves full screen on its own side first, then asks the window to follow.
          exit_keys_(bind_keys(window, PageKey::exit_full_screen, [&window] {
              window.page()->triggerAction(QWebEnginePage::ExitFullScreen);
          })) {
        enable_exit_keys(false);
        window.page()->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
        connect(window.page(), &QWebEnginePage::fullScreenRequested, this,
                [this](QWebEngineFullScreenRequest request) {
                    request.accept();
                    if (request.toggleOn()) {
                        enter();
                    } else {
                        leave();
                    }
                });
    }

private:
    void enter() {
        if (!before_) before_ = window_.saveGeometry();
        window_.showFullScreen();
        enable_exit_keys(true);
    }

    void leave() {
        enable_exit_keys(false);
        if (!before_) return;
        window_.setWindowState(window_.windowState() & ~Qt::WindowFullScreen);
        window_.restoreGeometry(*before_);
        before_.reset();
    }

    // Esc belongs to the page unless it is in full screen.
    void enable_exit_keys(bool enabled) {
        for (QShortcut* shortcut : exit_keys_)
            shortcut->setEnabled(enabled);
    }

    ShellWindow& window_;
    std::vector<QShortcut*> exit_keys_;
    // The window's geometry and state before the page took the screen.
    std::optional<QByteArray> before_;
};

}  // namespace

void attach_full_screen(ShellWindow& window) {
    new PageFullScreen(window);
}

}  // namespace ordovan::shell::qt
