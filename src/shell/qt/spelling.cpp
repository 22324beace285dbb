#include "shell/qt/spelling.h"

#include <QWebEngineProfile>

namespace ordovan::shell::qt {

void enable_spelling(QWebEngineProfile& profile, const std::string& language) {
    if (language.empty()) return;
    profile.setSpellCheckLanguages({QString::fromStdString(language)});
    profile.setSpellCheckEnabled(true);
}

}  // namespace ordovan::shell::qt
