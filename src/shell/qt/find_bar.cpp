#include "shell/qt/find_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEngineView>

#include "shell/qt/key_bindings.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/shell_window.h"
#include "shell/qt/window_host.h"

namespace ordovan::shell::qt {

namespace {

// Distance from the page's edges, logical pixels.
constexpr int margin = 8;

QToolButton* tool_button(QWidget& parent, const QString& text, std::string_view name) {
    auto* button = new QToolButton(&parent);
    button->setText(text);
    button->setAccessibleName(to_qstring(name));
    button->setToolTip(to_qstring(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

FindBar::FindBar(ShellWindow& window)
    : QFrame(&window),
      window_(window),
      view_(window.view()),
      field_(new QLineEdit(this)),
      count_(new QLabel(this)) {
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    field_->setObjectName(QStringLiteral("findText"));
    field_->setClearButtonEnabled(true);
    field_->setMinimumWidth(200);
    count_->setObjectName(QStringLiteral("findCount"));
    count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("000/000")));
    count_->setAlignment(Qt::AlignCenter);
    const FindBarTexts& texts = window.host().definition().texts.find_bar;
    field_->setAccessibleName(to_qstring(texts.field));
    field_->setPlaceholderText(to_qstring(texts.field));
    QToolButton* previous = tool_button(*this, QStringLiteral("▲"), texts.previous);
    QToolButton* next = tool_button(*this, QStringLiteral("▼"), texts.next);
    QToolButton* close = tool_button(*this, QStringLiteral("✕"), texts.close);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(field_);
    layout->addWidget(count_);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(close);

    connect(field_, &QLineEdit::textChanged, this, [this] { search(false); });
    connect(previous, &QToolButton::clicked, this, [this] { search(true); });
    connect(next, &QToolButton::clicked, this, [this] { search(false); });
    connect(close, &QToolButton::clicked, this, &FindBar::close_bar);
    connect(window.page(), &QWebEnginePage::findTextFinished, this, &FindBar::show_result);
    field_->installEventFilter(this);
    view_->installEventFilter(this);
    hide();
}

void FindBar::open() {
    place();
    show();
    raise();
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

void FindBar::find(bool backward) {
    if (field_->text().isEmpty()) return open();
    if (isHidden()) {
        place();
        show();
        raise();
    }
    search(backward);
}

void FindBar::close_bar() {
    hide();
    count_->clear();
    // An empty search ends the find and takes its highlight away.
    window_.page()->findText(QString());
    view_->setFocus(Qt::OtherFocusReason);
}

void FindBar::search(bool backward) {
    const QString text = field_->text();
    if (text.isEmpty()) {
        count_->clear();
        window_.page()->findText(QString());
        return;
    }
    window_.page()->findText(text,
                             backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void FindBar::show_result(const QWebEngineFindTextResult& result) {
    if (isHidden() || field_->text().isEmpty()) return;
    count_->setText(
        QStringLiteral("%1/%2").arg(result.activeMatch()).arg(result.numberOfMatches()));
}

void FindBar::place() {
    adjustSize();
    const QRect page = view_->geometry();
    move(page.right() + 1 - width() - margin, page.bottom() + 1 - height() - margin);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible()) {
            place();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        close_bar();
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        search(key->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    return false;
}

namespace {

// The window's bar, made the first time it is asked for: most windows never show one, and its
// field looks up the icon theme as it is made.
FindBar& find_bar_of(ShellWindow& window) {
    if (auto* bar = window.findChild<FindBar*>(QString(), Qt::FindDirectChildrenOnly)) return *bar;
    return *new FindBar(window);
}

}  // namespace

void attach_find_bar(ShellWindow& window) {
    bind_keys(window, PageKey::find, [&window] { find_bar_of(window).open(); });
    bind_keys(window, PageKey::find_next, [&window] { find_bar_of(window).find(false); });
    bind_keys(window, PageKey::find_previous, [&window] { find_bar_of(window).find(true); });
}

}  // namespace ordovan::shell::qt
