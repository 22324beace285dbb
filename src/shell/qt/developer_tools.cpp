#include "shell/qt/developer_tools.h"

#include <QPointer>
#include <QWebEngineView>

#include "shell/qt/key_bindings.h"
#include "shell/qt/shell_window.h"

namespace ordovan::shell::qt {

namespace {

// The tools' window of one shell window: made on first use, gone with the shell window.
class DeveloperTools : public QObject {
public:
    explicit DeveloperTools(ShellWindow& window) : QObject(&window), window_(window) {
        bind_keys(window, PageKey::developer_tools, [this] { show(); });
    }

    ~DeveloperTools() override { delete tools_.data(); }

    void show() {
        if (tools_.isNull()) {
            tools_ = new QWebEngineView();
            tools_->setAttribute(Qt::WA_DeleteOnClose);
            auto* page = new QWebEnginePage(window_.page()->profile(), tools_);
            tools_->setPage(page);
            connect(page, &QWebEnginePage::titleChanged, tools_, &QWidget::setWindowTitle);
            window_.page()->setDevToolsPage(page);
            tools_->resize(1000, 700);
        }
        tools_->show();
        tools_->raise();
        tools_->activateWindow();
    }

private:
    ShellWindow& window_;
    QPointer<QWebEngineView> tools_;
};

}  // namespace

std::function<void()> attach_developer_tools(ShellWindow& window, bool enabled) {
    if (!enabled) return {};
    QPointer<DeveloperTools> tools = new DeveloperTools(window);
    return [tools, page = QPointer<ShellPage>(window.page())] {
        if (tools.isNull() || page.isNull()) return;
        tools->show();
        page->triggerAction(QWebEnginePage::InspectElement);
    };
}

}  // namespace ordovan::shell::qt
