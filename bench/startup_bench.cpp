// Start-up: from spawning the program to its splash page painted on the screen, against a
// bare Qt WebEngine window showing the same page, measured alternately in the same run.
// "Painted" is seen from outside, the same way for both: the pixel at the centre of the
// screen, black on the empty display, turns to the page's white.
//
//   tests/window/run_isolated build/bench/bench_startup [RUNS]
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "platform/process.h"

using namespace ordovan;

namespace {

bool centre_is_white() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint centre = screen->geometry().center();
    const QImage pixel = screen->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
    return !pixel.isNull() && pixel.pixelColor(0, 0) == QColor(Qt::white);
}

// Milliseconds from spawn to the page painted; negative when it never showed.
double time_to_paint(const char* program) {
    QElapsedTimer clock;
    clock.start();
    auto child = platform::Process::start({.program = program,
                                           .output = platform::OutputMode::discard});
    if (!child) {
        fmt::print(stderr, "{}: {}\n", program, child.error());
        std::exit(1);
    }
    double painted = -1;
    while (clock.elapsed() < 30'000) {
        if (centre_is_white()) {
            painted = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::msleep(2);
    }
    (void)platform::kill_process_tree(child->id());
    (void)child->wait();
    while (centre_is_white()) QThread::msleep(10);
    return painted;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    std::vector<double> shell, bare, ratios;
    time_to_paint(ORDOVAN_PROGRAM);  // warm-up: caches, fonts, first-run files
    time_to_paint(BARE_WINDOW_PROGRAM);
    for (int run = 0; run < runs; ++run) {
        shell.push_back(time_to_paint(ORDOVAN_PROGRAM));
        bare.push_back(time_to_paint(BARE_WINDOW_PROGRAM));
        ratios.push_back(shell.back() / bare.back());
        fmt::print("run {}: ordovan {:.0f} ms, bare window {:.0f} ms\n", run + 1, shell.back(),
                   bare.back());
    }
    fmt::print("median: ordovan {:.0f} ms, bare window {:.0f} ms; ratio ordovan/bare {:.2f} "
               "(median of the pairs; goal <= 1.15)\n",
               median(shell), median(bare), median(ratios));
    return 0;
}
