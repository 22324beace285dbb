#include "shell/qt/key_bindings.h"

#include <QWidget>

namespace ordovan::shell::qt {

std::vector<QShortcut*> bind_keys(QWidget& window, PageKey key,
                                  const std::function<void()>& action) {
    std::vector<QShortcut*> shortcuts;
    for (const std::string_view keys : keys_of(key)) {
        auto* shortcut = new QShortcut(
            QKeySequence(QString::fromLatin1(keys.data(), static_cast<qsizetype>(keys.size()))),
            &window);
        QObject::connect(shortcut, &QShortcut::activated, &window, action);
        shortcuts.push_back(shortcut);
    }
    return shortcuts;
}

}  // namespace ordovan::shell::qt
