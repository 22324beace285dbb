#include "shell/qt/page_keys.h"

#include <QChildEvent>
#include <QWheelEvent>

#include "shell/page_zoom.h"
#include "shell/qt/key_bindings.h"
#include "shell/qt/shell_window.h"

namespace ordovan::shell::qt {

namespace {

// One notch of a common mouse wheel.
constexpr int wheel_notch = 120;

class PageKeys : public QObject {
public:
    explicit PageKeys(ShellWindow& window) : QObject(&window), window_(window) {
        bind_keys(window, PageKey::reload,
                  [&window] { window.page()->triggerAction(QWebEnginePage::Reload); });
        bind_keys(window, PageKey::zoom_in, [this] { zoom(ZoomStep::in); });
        bind_keys(window, PageKey::zoom_out, [this] { zoom(ZoomStep::out); });
        bind_keys(window, PageKey::zoom_reset, [this] { zoom(ZoomStep::reset); });
        // The wheel reaches the widget the engine draws the page in, which it replaces when a
        // page of another site comes; each one that comes is watched.
        window.view()->installEventFilter(this);
        for (QObject* child : window.view()->children())
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && watched == window_.view()) {
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
            return false;
        }
        if (event->type() != QEvent::Wheel) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (!wheel->modifiers().testFlag(Qt::ControlModifier)) return false;
        wheel_turned_ += wheel->angleDelta().y();
        for (; wheel_turned_ >= wheel_notch; wheel_turned_ -= wheel_notch)
            zoom(ZoomStep::in);
        for (; wheel_turned_ <= -wheel_notch; wheel_turned_ += wheel_notch)
            zoom(ZoomStep::out);
        return true;
    }

private:
    // A step is within the bounds, which the web view always takes.
    void zoom(ZoomStep step) {
        window_.view()->setZoomFactor(stepped_zoom(window_.view()->zoomFactor(), step));
    }

    ShellWindow& window_;
    // Wheel rotation not turned into a step yet (high-resolution wheels send parts of a notch).
    int wheel_turned_ = 0;
};

}  // namespace

void attach_page_keys(ShellWindow& window) {
    new PageKeys(window);
}

}  // namespace ordovan::shell::qt
