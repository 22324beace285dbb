#include "shell/qt/shell_window.h"

#include <QCloseEvent>
#include <QScreen>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <utility>

#include "shell/qt/qt_shell.h"

namespace ordovan::shell::qt {

namespace {

QString json_string_list(const std::vector<std::string>& items) {
    QStringList quoted;
    for (const std::string& item : items) {
        quoted << QString::fromStdString(platform::Json(item).dump());
    }
    return QStringLiteral("[") + quoted.join(QStringLiteral(",")) + QStringLiteral("]");
}

// qwebchannel.js and the bridge in one scope, so that neither leaves a global behind but
// window.ordovanShell; the hosts this window grants come first.
QWebEngineScript bridge_script(const std::vector<std::string>& granted_hosts) {
    static const QString channel_and_bridge = [] {
        QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        QFile bridge(QStringLiteral(":/ordovan/bridge.js"));
        channel.open(QIODevice::ReadOnly);
        bridge.open(QIODevice::ReadOnly);
        return QString::fromUtf8(channel.readAll()) + QStringLiteral("\n") +
               QString::fromUtf8(bridge.readAll());
    }();
    QWebEngineScript script;
    script.setName(QStringLiteral("ordovan-bridge"));
    script.setSourceCode(QStringLiteral("(function () {\nconst ordovanGrant = {scheme: %1, hosts: %2};\n%3\n})();")
                             .arg(QString::fromStdString(
                                      platform::Json(std::string(embedded_scheme) + ":").dump()),
                                  json_string_list(granted_hosts), channel_and_bridge));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

}  // namespace

ShellPage::ShellPage(QWebEngineProfile* profile, std::string window_label, ChannelGrant grant,
                     PageBridge::InvokeHandler on_invoke, QObject* parent)
    : QWebEnginePage(profile, parent),
      window_label_(std::move(window_label)),
      grant_(std::move(grant)),
      channel_(new QWebChannel(this)),
      bridge_(new PageBridge(std::move(on_invoke), this)) {
    channel_->registerObject(QStringLiteral("ordovanBridge"), bridge_);
    settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    scripts().insert(bridge_script(grant_.hosts(window_label_)));
    setWebChannel(channel_, QWebEngineScript::MainWorld);
    connect(this, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
    connect(this, &QWebEnginePage::loadFinished, this, [this] {
        loading_ = false;
        for (const QString& script : std::exchange(waiting_scripts_, {})) runJavaScript(script);
    });
}

void ShellPage::load_address(const QUrl& url) {
    loading_ = true;
    setUrl(url);
}

void ShellPage::run_script(const QString& script) {
    if (loading_) {
        waiting_scripts_.push_back(script);
    } else {
        runJavaScript(script);
    }
}

bool ShellPage::granted_now() const {
    const QUrl current = url();
    if (current != granted_url_) {
        granted_ = grant_.granted(current.scheme().toStdString(), current.host().toStdString(),
                                  window_label_);
        granted_url_ = current;
    }
    return granted_;
}

ShellWindow::ShellWindow(QtShell& shell, const WindowSpec& spec)
    : shell_(shell),
      label_(spec.label),
      view_(new QWebEngineView(this)),
      page_(new ShellPage(
          shell.profile(), spec.label, shell.definition().channel_granted,
          [this](const QString& call_id, const QString& command, const QString& arguments) {
              shell_.invoke(*this, call_id, command, arguments);
          },
          view_)) {
    setAttribute(Qt::WA_DeleteOnClose);
    view_->setPage(page_);
    view_->setAcceptDrops(!spec.native_file_drop);
    setCentralWidget(view_);
    setWindowTitle(QString::fromStdString(spec.title));
    Qt::WindowFlags flags = windowFlags();
    if (!spec.decorations) flags |= Qt::FramelessWindowHint;
    if (spec.skip_taskbar) flags |= Qt::Tool;
    setWindowFlags(flags);
    const QSize size(qRound(spec.inner_size.width), qRound(spec.inner_size.height));
    if (spec.resizable) {
        set_inner_size(size);
    } else {
        setFixedSize(size);
    }
    if (spec.min_inner_size) {
        setMinimumSize(qRound(spec.min_inner_size->width), qRound(spec.min_inner_size->height));
    }
    if (spec.position) {
        const double ratio = devicePixelRatioF();
        move(qRound(spec.position->x / ratio), qRound(spec.position->y / ratio));
    } else if (spec.centered) {
        center_on_screen();
    }
}

// The menu bar, when there is one, comes on top of the web view's size.
void ShellWindow::set_inner_size(QSize size) {
    const QWidget* menu = menuWidget();
    const int menu_height = menu != nullptr ? menu->sizeHint().height() : 0;
    resize(size.width(), size.height() + menu_height);
}

void ShellWindow::center_on_screen() {
    const QScreen* current = screen();
    if (current == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(current->availableGeometry().center());
    move(frame.topLeft());
}

void ShellWindow::close_now() {
    closing_now_ = true;
    close();
}

ShellWindow::~ShellWindow() { shell_.window_event(label_, WindowEvent::destroyed); }

void ShellWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) {
        shell_.window_event(label_, isActiveWindow() ? WindowEvent::focused : WindowEvent::unfocused);
    }
    QMainWindow::changeEvent(event);
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    if (!closing_now_ && !shell_.close_requested(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    shell_.forget_window(label_);
}

}  // namespace ordovan::shell::qt
