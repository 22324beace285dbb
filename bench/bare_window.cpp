// The baseline of the start-up benchmarks: a plain Qt WebEngine window, with nothing else
// around it, showing one page at one size.
//
//   bench_bare_window PAGE|URL WIDTH HEIGHT
//       PAGE is one of the embedded pages (splash_ordovan.html, index.html), URL any address.
#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QScreen>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PAGE|URL WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowFlags(Qt::FramelessWindowHint);
    const QSize size(std::atoi(argv[2]), std::atoi(argv[3]));
    view.setFixedSize(size);
    view.move(view.screen()->availableGeometry().center() -
              QPoint(size.width(), size.height()) / 2);
    const QString page = QString::fromLocal8Bit(argv[1]);
    if (page.contains(QStringLiteral("://"))) {
        view.load(QUrl(page));
    } else {
        QFile embedded(QStringLiteral(":/public/") + page);
        embedded.open(QIODevice::ReadOnly);
        view.setHtml(QString::fromUtf8(embedded.readAll()));
    }
    view.show();
    return QApplication::exec();
}
