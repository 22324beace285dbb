#include "shell/qt/web_engine_preparation.h"

#include <QLoggingCategory>
#include <QQuickWindow>
#include <QWebEngineUrlScheme>

#include "shell/engine_environment.h"
#include "shell/qt/hidden_from_assistive_technologies.h"
#include "shell/qt/qt_messages.h"
#include "shell/shell.h"

namespace ordovan::shell::qt {

namespace {

void register_embedded_scheme() {
    QWebEngineUrlScheme scheme(
        QByteArray(embedded_scheme.data(), static_cast<qsizetype>(embedded_scheme.size())));
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Readable across origins and whatever a page's content security policy allows, so that
    // the backend's page can fetch the bytes handed to it; the handler gives them to that page
    // alone.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled |
                    QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// Without graphics hardware, GL is carried out by the processor, and composing the pages through
// it only adds work: the engine then composes in software, which shows the same pages sooner and
// keeps less memory. Chromium offers no WebGL on such a renderer either way. A choice made in
// the environment stands.
void choose_rendering() {
    if (composes_in_software()) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace

void prepare_web_engine() {
    // WebEngine describes its GL set-up at every start; the shell's output is its own lines.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    copy_qt_messages_to_log();
    hide_drawing_windows_from_assistive_technologies();
    register_embedded_scheme();
    choose_rendering();
}

}  // namespace ordovan::shell::qt
