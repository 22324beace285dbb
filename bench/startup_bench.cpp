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
#include "platform/graphics.h"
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

// A window the shell is measured against.
struct Baseline {
    std::string name;
    Launch launch;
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
    // The shell composes its pages in software without graphics hardware (unless the
    // environment chose): the headline bare window composes the same way; the one with Qt's
    // defaults is measured beside it.
    const bool software = !std::getenv("QT_QUICK_BACKEND") && !std::getenv("QSG_RHI_BACKEND") &&
                          !platform::graphics_hardware_available();
    const std::vector<std::string> bare_arguments =
        interface ? std::vector<std::string>{"http://localhost:8001/", "1400", "900"}
                  : std::vector<std::string>{};
    std::vector<Baseline> baselines{
        {"bare window, same composition",
         {BARE_WINDOW_PROGRAM, bare_arguments,
          software ? Environment{{"QT_QUICK_BACKEND", "software"}} : Environment{}}}};
    if (software)
        baselines.push_back(
            {"bare window, Qt's defaults", {BARE_WINDOW_PROGRAM, bare_arguments, {}}});
    fmt::print("composition: {}\n", software
                                        ? "no graphics hardware: the shell composes in software, "
                                          "and so does the headline bare window "
                                          "(QT_QUICK_BACKEND=software)"
                                        : "both through the graphics hardware");
    const bool weigh = scenario == "memory";
    const auto run_bare = [&](const Baseline& baseline) {
        std::optional<ReadyBackend> backend;
        if (interface) backend.emplace();
        return run_once(baseline.launch, point, painted, weigh);
    };

    run_once(shell, point, painted, false);  // warm-up: caches, fonts, first run
    for (const Baseline& baseline : baselines)
        run_bare(baseline);
    std::vector<double> shell_figures;
    std::vector<std::vector<double>> bare_figures(baselines.size()), ratios(baselines.size());
    for (int run = 0; run < runs; ++run) {
        const Measure ours = run_once(shell, point, painted, weigh);
        const double our_figure = weigh ? ours.pss_mib : ours.paint_ms;
        shell_figures.push_back(our_figure);
        std::string line =
            fmt::format("run {}: ordovan {:.0f} {}", run + 1, our_figure, weigh ? "MiB" : "ms");
        for (std::size_t i = 0; i < baselines.size(); ++i) {
            const Measure theirs = run_bare(baselines[i]);
            const double their_figure = weigh ? theirs.pss_mib : theirs.paint_ms;
            bare_figures[i].push_back(their_figure);
            line += fmt::format(", {} {:.0f}", baselines[i].name, their_figure);
            if (weigh) {
                ratios[i].push_back(ours.pss_mib / theirs.pss_mib);
            } else if (scenario == "delayed") {
                ratios[i].push_back(
                    ours.paint_ms /
                    (ready_delay_ms + fixed_wait_before_navigation_ms + theirs.paint_ms));
            } else {
                const double fixed = interface ? fixed_wait_before_navigation_ms : 0;
                ratios[i].push_back((ours.paint_ms - fixed) / theirs.paint_ms);
            }
        }
        fmt::print("{}\n", line);
    }
    const char* goal = weigh                   ? "1.00"
                       : scenario == "delayed" ? "1.05"
                       : interface             ? "1.10"
                                               : "1.05";
    const char* what = weigh                   ? "memory ordovan/bare"
                       : scenario == "delayed" ? "ordovan / (ready delay + fixed wait + bare)"
                       : interface             ? "time beyond the fixed 200 ms wait, ordovan/bare"
                                               : "time ordovan/bare";
    fmt::print("median: ordovan {:.0f} {}\n", median(shell_figures), weigh ? "MiB" : "ms");
    for (std::size_t i = 0; i < baselines.size(); ++i) {
        fmt::print("  against the {}: {:.0f} {}, ratio {} {:.2f} (median of the pairs){}\n",
                   baselines[i].name, median(bare_figures[i]), weigh ? "MiB" : "ms", what,
                   median(ratios[i]), i == 0 ? fmt::format("; goal <= {}", goal) : std::string());
    }
    return 0;
}
