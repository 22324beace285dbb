// Start-up, seen from outside the same way for the shell and for a bare Qt WebEngine window:
// a pixel of the screen, black on the empty display, takes the page's colour.
//
//   tests/window/run_isolated build/bench/bench_startup splash [RUNS]
//       spawn -> splash page painted, against a bare window showing the same page
//   tests/window/run_isolated build/bench/bench_startup interface [RUNS]
//       spawn -> main window showing the demo interface (a backend already answers ready, so
//       the first poll succeeds), against a bare window loading the same interface
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/process.h"

using namespace ordovan;

namespace {

using PixelTest = std::function<bool(QColor)>;

QColor pixel_at(QPoint point) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage image = screen->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
    return image.isNull() ? QColor(Qt::black) : image.pixelColor(0, 0);
}

// Milliseconds from spawn until the pixel passes the test; negative when it never did.
double time_to_paint(const std::string& program, std::vector<std::string> arguments, QPoint point,
                     const PixelTest& painted) {
    QElapsedTimer clock;
    clock.start();
    auto child = platform::Process::start({.program = program,
                                           .arguments = std::move(arguments),
                                           .output = platform::OutputMode::discard});
    if (!child) {
        fmt::print(stderr, "{}: {}\n", program, child.error());
        std::exit(1);
    }
    double elapsed = -1;
    while (clock.elapsed() < 30'000) {
        if (painted(pixel_at(point))) {
            elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::msleep(2);
    }
    (void)platform::kill_process_tree(child->id());
    (void)child->wait();
    while (pixel_at(point) != QColor(Qt::black)) QThread::msleep(10);
    return elapsed;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string scenario = argc > 1 ? argv[1] : "splash";
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();

    // The splash is 500 x 400 in the middle; the interface is looked for where only the
    // 1400 x 900 main window reaches, and must be neither the placeholder's white nor black.
    const bool interface = scenario == "interface";
    const QPoint point = interface ? centre + QPoint(-650, 300) : centre;
    const PixelTest painted = interface ? PixelTest([](QColor c) {
        return c != QColor(Qt::black) && c != QColor(Qt::white);
    })
                                        : PixelTest([](QColor c) { return c == QColor(Qt::white); });
    const std::vector<std::string> bare_arguments =
        interface ? std::vector<std::string>{"http://localhost:8001/", "1400", "900"}
                  : std::vector<std::string>{};

    std::optional<platform::Process> backend;
    if (interface) {
        backend = platform::Process::start({.program = DEMO_BACKEND,
                                            .output = platform::OutputMode::discard})
                      .value();
        QThread::msleep(300);
    }
    std::vector<double> shell, bare, ratios;
    time_to_paint(ORDOVAN_PROGRAM, {}, point, painted);  // warm-up: caches, fonts, first run
    time_to_paint(BARE_WINDOW_PROGRAM, bare_arguments, point, painted);
    for (int run = 0; run < runs; ++run) {
        shell.push_back(time_to_paint(ORDOVAN_PROGRAM, {}, point, painted));
        bare.push_back(time_to_paint(BARE_WINDOW_PROGRAM, bare_arguments, point, painted));
        fmt::print("run {}: ordovan {:.0f} ms, bare window {:.0f} ms\n", run + 1, shell.back(),
                   bare.back());
    }
    if (backend) {
        (void)backend->kill();
        (void)backend->wait();
    }
    // The shell waits 200 ms on purpose before it navigates the main window.
    const double fixed = interface ? 200 : 0;
    for (std::size_t i = 0; i < shell.size(); ++i) ratios.push_back((shell[i] - fixed) / bare[i]);
    fmt::print("median: ordovan {:.0f} ms (of which {:.0f} ms fixed waits), bare window {:.0f} "
               "ms; ratio of the rest ordovan/bare {:.2f} (median of the pairs; goal <= {})\n",
               median(shell), fixed, median(bare), median(ratios), interface ? "1.2" : "1.15");
    return 0;
}
