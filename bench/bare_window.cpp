// The baseline of the start-up benchmarks: a plain Qt WebEngine window, with nothing else
// around it. Without arguments it shows the embedded placeholder page at the splash's size;
// with `URL WIDTH HEIGHT` it loads that address at that size.
#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QScreen>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowFlags(Qt::FramelessWindowHint);
    const bool remote = argc > 3;
    const QSize size = remote ? QSize(std::atoi(argv[2]), std::atoi(argv[3])) : QSize(500, 400);
    view.setFixedSize(size);
    view.move(view.screen()->availableGeometry().center() - QPoint(size.width(), size.height()) / 2);
    if (remote) {
        view.load(QUrl(QString::fromLocal8Bit(argv[1])));
    } else {
        QFile page(QStringLiteral(":/public/index.html"));
        page.open(QIODevice::ReadOnly);
        view.setHtml(QString::fromUtf8(page.readAll()));
    }
    view.show();
    return QApplication::exec();
}
