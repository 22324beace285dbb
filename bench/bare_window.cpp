// The baseline of the start-up benchmark: a plain Qt WebEngine window of the splash's size
// showing the same embedded page, with nothing else around it.
#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QScreen>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    QFile page(QStringLiteral(":/public/index.html"));
    page.open(QIODevice::ReadOnly);
    QWebEngineView view;
    view.setWindowFlags(Qt::FramelessWindowHint);
    view.setFixedSize(500, 400);
    view.move(view.screen()->availableGeometry().center() - QPoint(250, 200));
    view.setHtml(QString::fromUtf8(page.readAll()));
    view.show();
    return QApplication::exec();
}
