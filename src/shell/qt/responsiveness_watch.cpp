#include "shell/qt/responsiveness_watch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWebEngineScript>

#include "platform/process.h"
#include "shell/qt/shell_window.h"
#include "shell/reports.h"

namespace ordovan::shell::qt {

namespace {

constexpr std::chrono::milliseconds probe_every{1000};

}  // namespace

ResponsivenessWatch::ResponsivenessWatch(ShellWindow& window, const ShellTexts& texts)
    : QFrame(&window), window_(window) {
    setObjectName(QStringLiteral("unresponsive-bar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromStdString(texts.unresponsive), this));
    auto* wait = new QPushButton(QString::fromStdString(texts.wait), this);
    auto* reload = new QPushButton(QString::fromStdString(texts.reload), this);
    wait->setObjectName(QStringLiteral("wait"));
    reload->setObjectName(QStringLiteral("reload"));
    layout->addWidget(wait);
    layout->addWidget(reload);
    connect(wait, &QPushButton::clicked, this, [this] {
        hide();
        // Asked again if the page still does not answer for as long.
        if (waiting_.isValid()) waiting_.restart();
    });
    connect(reload, &QPushButton::clicked, this, [this] {
        hide();
        end_page_process();
    });
    hide();
    window.installEventFilter(this);
    // A new document, or a new process, starts with nothing out.
    connect(window.page(), &QWebEnginePage::loadStarted, this, &ResponsivenessWatch::answered);
    connect(window.page(), &QWebEnginePage::renderProcessTerminated, this,
            &ResponsivenessWatch::answered);
    connect(&ticks_, &QTimer::timeout, this, &ResponsivenessWatch::probe);
    ticks_.start(probe_every);
}

void ResponsivenessWatch::probe() {
    if (!window_.isVisible() || window_.isMinimized()) {
        answered();
        return;
    }
    if (waiting_.isValid()) {
        if (waiting_.elapsed() >= std::chrono::milliseconds(unanswered_for).count() && isHidden()) {
            offer();
        }
        return;
    }
    waiting_.start();
    QPointer<ResponsivenessWatch> watch(this);
    const int generation = generation_;
    window_.page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                                  [watch, generation](const QVariant&) {
                                      if (watch && watch->generation_ == generation) {
                                          watch->answered();
                                      }
                                  });
}

void ResponsivenessWatch::answered() {
    ++generation_;
    waiting_.invalidate();
    hide();
}

void ResponsivenessWatch::offer() {
    report::page_unresponsive(window_.label(), std::chrono::duration_cast<std::chrono::seconds>(
                                                   std::chrono::milliseconds(waiting_.elapsed())));
    place();
    show();
    raise();
}

void ResponsivenessWatch::place() {
    adjustSize();
    const QRect area = window_.view()->geometry();
    move(area.left() + (area.width() - width()) / 2, area.bottom() - height() - 16);
}

bool ResponsivenessWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && isVisible()) place();
    return QFrame::eventFilter(watched, event);
}

void ResponsivenessWatch::end_page_process() {
    const qint64 process = window_.page()->renderProcessPid();
    report::page_stopped_by_user(window_.label());
    if (process > 0) (void)platform::kill_process_tree(process);
}

}  // namespace ordovan::shell::qt
