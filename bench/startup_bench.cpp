// Start-up, seen from outside the same way for the shell and for a bare Qt WebEngine window:
// a pixel of the screen, black on the empty display, takes the page's colour.
//
//   tests/window/run_isolated build/bench/bench_startup splash [RUNS]
//       spawn -> splash page painted, against a bare window showing the same page
//   tests/window/run_isolated build/bench/bench_startup interface [RUNS]
//       spawn -> main window showing the demo interface (the shell starts the demo backend, which
//       is ready at once), against a bare window loading the same interface from a backend
//       that already answers
//   tests/window/run_isolated build/bench/bench_startup delayed [RUNS]
//       the same with a backend that answers ready only 2 s after it starts, against 2 s plus
//       the shell's fixed waits plus the bare window's load
//   tests/window/run_isolated build/bench/bench_startup memory [RUNS]
//       proportional set size of the process tree (the backend left out) 3 s after the
//       interface is shown, against the bare window on the same page
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "demo_backend.h"
#include "platform/port_listeners.h"
#include "platform/process.h"

using namespace ordovan;

namespace {

using PixelTest = std::function<bool(QColor)>;
using Environment = std::vector<std::pair<std::string, std::string>>;

// The shell waits 200 ms on purpose before it navigates the main window.
constexpr double fixed_wait_before_navigation_ms = 200;
constexpr int ready_delay_ms = 2000;

QColor pixel_at(QPoint point) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage image = screen->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
    return image.isNull() ? QColor(Qt::black) : image.pixelColor(0, 0);
}

struct Launch {
    std::string program;
    std::vector<std::string> arguments;
    Environment environment;
};

struct Measure {
    double paint_ms = -1;
    double pss_mib = 0;
};

// The process's proportional set size in KiB.
long pss_kib(platform::ProcessId id) {
    std::ifstream rollup(fmt::format("/proc/{}/smaps_rollup", id));
    std::string key;
    long value = 0;
    while (rollup >> key) {
        if (key == "Pss:" && rollup >> value) return value;
        rollup.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return 0;
}

std::string command_name(platform::ProcessId id) {
    std::ifstream comm(fmt::format("/proc/{}/comm", id));
    std::string name;
    std::getline(comm, name);
    return name;
}

// The tree's memory, the backend (the demo's program name) left out.
double tree_pss_mib(platform::ProcessId root) {
    long total = 0;
    for (const platform::ProcessId id : platform::process_tree(root)) {
        if (!command_name(id).starts_with("ordovan_backend")) total += pss_kib(id);
    }
    return static_cast<double>(total) / 1024.0;
}

// Spawn until the pixel passes the test (negative when it never did); with `weigh`, the tree's
// memory a while after.
Measure run_once(const Launch& launch, QPoint point, const PixelTest& painted, bool weigh) {
    QElapsedTimer clock;
    clock.start();
    auto child = platform::Process::start({.program = launch.program,
                                           .arguments = launch.arguments,
                                           .set_environment = launch.environment,
                                           .output = platform::OutputMode::discard});
    if (!child) {
        fmt::print(stderr, "{}: {}\n", launch.program, child.error());
        std::exit(1);
    }
    Measure measure;
    while (clock.elapsed() < 30'000) {
        if (painted(pixel_at(point))) {
            measure.paint_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::msleep(2);
    }
    if (weigh) {
        QThread::msleep(3000);
        measure.pss_mib = tree_pss_mib(child->id());
    }
    (void)platform::kill_process_tree(child->id());
    (void)child->wait();
    while (pixel_at(point) != QColor(Qt::black)) QThread::msleep(10);
    return measure;
}

// A demo backend answering ready on the interface's port while the bare window runs. The shell
// starts its own, and ends any left by an earlier run of ours.
class ReadyBackend {
public:
    ReadyBackend()
        : process_(platform::Process::start({.program = DEMO_BACKEND,
                                              .output = platform::OutputMode::discard})
                       .value()) {
        while (!demo_backend_ready()) QThread::msleep(5);
    }
    ~ReadyBackend() {
        (void)process_.kill();
        (void)process_.wait();
        while (!platform::loopback_port_holders(8001).value_or(std::vector<platform::PortHolder>{})
                    .empty()) {
            QThread::msleep(5);
        }
    }
    ReadyBackend(const ReadyBackend&) = delete;
    ReadyBackend& operator=(const ReadyBackend&) = delete;

private:
    platform::Process process_;
};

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
    if (scenario != "splash" && scenario != "interface" && scenario != "delayed" &&
        scenario != "memory") {
        fmt::print(stderr, "unknown scenario {}: splash, interface, delayed or memory\n", scenario);
        return 2;
    }

    // The splash is 500 x 400 in the middle; the interface is looked for where only the
    // 1400 x 900 main window reaches, and must be neither the placeholder's white nor black.
    const bool interface = scenario != "splash";
    const QPoint point = interface ? centre + QPoint(-650, 300) : centre;
    const PixelTest painted = interface ? PixelTest([](QColor c) {
        return c != QColor(Qt::black) && c != QColor(Qt::white);
    })
                                        : PixelTest([](QColor c) { return c == QColor(Qt::white); });
    Launch shell{ORDOVAN_PROGRAM, {}, {}};
    if (scenario == "delayed") {
        shell.environment.emplace_back("ORDOVAN_DEMO_READY_DELAY_MS",
                                       std::to_string(ready_delay_ms));
    }
    const Launch bare{BARE_WINDOW_PROGRAM,
                      interface ? std::vector<std::string>{"http://localhost:8001/", "1400", "900"}
                                : std::vector<std::string>{},
                      {}};
    const bool weigh = scenario == "memory";
    const auto run_bare = [&] {
        std::optional<ReadyBackend> backend;
        if (interface) backend.emplace();
        return run_once(bare, point, painted, weigh);
    };

    run_once(shell, point, painted, false);  // warm-up: caches, fonts, first run
    run_bare();
    std::vector<double> shell_ms, bare_ms, ratios;
    std::vector<double> shell_mib, bare_mib, memory_ratios;
    for (int run = 0; run < runs; ++run) {
        const Measure ours = run_once(shell, point, painted, weigh);
        const Measure theirs = run_bare();
        shell_ms.push_back(ours.paint_ms);
        bare_ms.push_back(theirs.paint_ms);
        if (weigh) {
            shell_mib.push_back(ours.pss_mib);
            bare_mib.push_back(theirs.pss_mib);
            memory_ratios.push_back(ours.pss_mib / theirs.pss_mib);
            fmt::print("run {}: ordovan {:.0f} MiB, bare window {:.0f} MiB\n", run + 1,
                       ours.pss_mib, theirs.pss_mib);
            continue;
        }
        fmt::print("run {}: ordovan {:.0f} ms, bare window {:.0f} ms\n", run + 1, ours.paint_ms,
                   theirs.paint_ms);
        if (scenario == "delayed") {
            ratios.push_back(ours.paint_ms /
                             (ready_delay_ms + fixed_wait_before_navigation_ms + theirs.paint_ms));
        } else {
            const double fixed = interface ? fixed_wait_before_navigation_ms : 0;
            ratios.push_back((ours.paint_ms - fixed) / theirs.paint_ms);
        }
    }
    if (weigh) {
        fmt::print("median: ordovan {:.0f} MiB, bare window {:.0f} MiB; ratio {:.2f} (median of "
                   "the pairs; goal <= 1.05)\n",
                   median(shell_mib), median(bare_mib), median(memory_ratios));
    } else if (scenario == "delayed") {
        fmt::print("median: ordovan {:.0f} ms, bare window {:.0f} ms; ratio ordovan / ({} ms ready "
                   "delay + {:.0f} ms fixed wait + bare) {:.2f} (median of the pairs; goal <= "
                   "1.05)\n",
                   median(shell_ms), median(bare_ms), ready_delay_ms,
                   fixed_wait_before_navigation_ms, median(ratios));
    } else {
        fmt::print("median: ordovan {:.0f} ms (of which {:.0f} ms fixed waits), bare window {:.0f} "
                   "ms; ratio of the rest ordovan/bare {:.2f} (median of the pairs; goal <= {})\n",
                   median(shell_ms), interface ? fixed_wait_before_navigation_ms : 0,
                   median(bare_ms), median(ratios), interface ? "1.10" : "1.05");
    }
    return 0;
}
