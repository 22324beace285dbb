#include "shell/qt/context_menu.h"

#include <QMenu>
#include <QWebEngineContextMenuRequest>

#include "shell/context_menu_entries.h"
#include "shell/qt/shell_window.h"

namespace ordovan::shell::qt {

namespace {

using Kind = ContextMenuEntry::Kind;
using EditFlag = QWebEngineContextMenuRequest::EditFlag;

ContextMenuFacts facts_of(const QWebEngineContextMenuRequest& request, bool developer_tools) {
    const auto flags = request.editFlags();
    ContextMenuFacts facts;
    facts.editable = request.isContentEditable();
    facts.can_cut = flags.testFlag(EditFlag::CanCut);
    facts.can_copy = flags.testFlag(EditFlag::CanCopy);
    facts.can_paste = flags.testFlag(EditFlag::CanPaste);
    facts.can_select_all = flags.testFlag(EditFlag::CanSelectAll);
    facts.misspelled = !request.misspelledWord().isEmpty();
    for (const QString& word : request.spellCheckerSuggestions()) {
        facts.suggestions.push_back(word.toStdString());
    }
    facts.developer_tools = developer_tools;
    return facts;
}

QWebEnginePage::WebAction web_action_of(Kind kind) {
    switch (kind) {
        case Kind::cut:
            return QWebEnginePage::Cut;
        case Kind::copy:
            return QWebEnginePage::Copy;
        case Kind::paste:
            return QWebEnginePage::Paste;
        case Kind::select_all:
            return QWebEnginePage::SelectAll;
        case Kind::inspect:
            return QWebEnginePage::InspectElement;
        default:
            return QWebEnginePage::NoWebAction;
    }
}

// A menu of actions of its own: the page's shared actions also serve the menu bar, whose
// state a context menu must not change.
void fill(QMenu& menu, ShellWindow& window, const std::vector<ContextMenuEntry>& entries,
          const std::function<void()>& inspect) {
    ShellPage* page = window.page();
    for (const ContextMenuEntry& entry : entries) {
        if (entry.kind == Kind::separator) {
            menu.addSeparator();
        } else if (entry.kind == Kind::suggestion) {
            const QString word = QString::fromStdString(entry.suggestion);
            menu.addAction(word, page, [page, word] { page->replaceMisspelledWord(word); });
        } else {
            const QWebEnginePage::WebAction web_action = web_action_of(entry.kind);
            QAction* action = menu.addAction(page->action(web_action)->text());
            action->setEnabled(entry.enabled);
            if (entry.kind == Kind::inspect) {
                QObject::connect(action, &QAction::triggered, page, inspect);
            } else {
                QObject::connect(action, &QAction::triggered, page,
                                 [page, web_action] { page->triggerAction(web_action); });
            }
        }
    }
}

}  // namespace

void attach_context_menu(ShellWindow& window, std::function<void()> inspect) {
    QWebEngineView* view = window.view();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        view, &QWidget::customContextMenuRequested, &window,
        [&window, view, inspect = std::move(inspect)](const QPoint& position) {
            const QWebEngineContextMenuRequest* request = view->lastContextMenuRequest();
            if (request == nullptr) return;
            auto* menu = new QMenu(view);
            menu->setObjectName(QStringLiteral("pageContextMenu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            fill(*menu, window, context_menu_entries(facts_of(*request, inspect != nullptr)),
                 inspect);
            menu->popup(view->mapToGlobal(position));
        });
}

}  // namespace ordovan::shell::qt
