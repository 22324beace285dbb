// Start-up, seen from outside the same way for every program: pixels of the screen, black on the
// empty display, take the colours of the windows and pages. The shell is measured against the
// same-sequence floor (bench/same_sequence.cpp) and against a bare Qt WebEngine window, given
// the shell's engine settings and with Qt's defaults, in alternating runs.
//
//   tests/gui/run_isolated build/bench/bench_startup splash [RUNS]
//       spawn -> the splash page's own background painted, with a backend that says ready
//       only 2 s after it starts (so that the main window does not cover the splash); the bare
//       windows show the same page
//   tests/gui/run_isolated build/bench/bench_startup interface [RUNS]
//       spawn -> the main window mapped, and -> the interface's own background painted where
//       only the main window reaches (the backend is ready at once); the bare windows load the
//       interface from a backend that already answers. The fixed 200 ms wait before the
//       navigation is taken out of the shell's and the floor's figures
//   tests/gui/run_isolated build/bench/bench_startup delayed [RUNS]
//       spawn -> the interface painted, with a backend that says ready 2 s after it starts;
//       against the floor, and against 2 s + the fixed 200 ms + the bare window's load
//   tests/gui/run_isolated build/bench/bench_startup memory [RUNS]
//       3 s after the interface is painted, the tree's memory (the backend left out): its
//       distinct physical pages, and the kernel's proportional set size beside them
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
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "config/backend_endpoint.h"
#include "demo_backend.h"
#include "platform/graphics.h"
#include "platform/port_listeners.h"
#include "platform/process.h"
#include "tree_memory.h"

using namespace ordovan;

namespace {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The shell waits 200 ms on purpose before it navigates the main window.
constexpr double fixed_wait_before_navigation_ms = 200;
constexpr int ready_delay_ms = 2000;

// The pages' own backgrounds: the splash page's (edition "ordovan"), and the interface's where
// its body shows, at the left edge of the main window. The web engine's blank frame of a
// dark-scheme document is #121212, a window mapped before its page paints shows white.
const QColor splash_background(0x0a, 0x0e, 0x1a);
const QColor interface_background(0x0c, 0x12, 0x22);

QColor pixel_at(QPoint point) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage image = screen->grabWindow(0, point.x(), point.y(), 1, 1).toImage();
    return image.isNull() ? QColor(Qt::black) : image.pixelColor(0, 0);
}

bool near(QColor seen, QColor wanted) {
    constexpr int tolerance = 3;
    return std::abs(seen.red() - wanted.red()) <= tolerance &&
           std::abs(seen.green() - wanted.green()) <= tolerance &&
           std::abs(seen.blue() - wanted.blue()) <= tolerance;
}

struct Launch {
    std::string program;
    std::vector<std::string> arguments;
    Environment environment;
};

enum class Kind { shell, floor, bare_with_shell_settings, bare_with_qt_defaults };

// A program the bench starts.
struct Contender {
    Kind kind;
    std::string name;
    Launch launch;
};

// The shell and the floor go through the sequence and its fixed waits, and start their own
// backend; a bare window does neither.
bool runs_the_sequence(const Contender& contender) {
    return contender.kind == Kind::shell || contender.kind == Kind::floor;
}

// The shell's figure over another program's, as compared for one figure.
using Ratio = std::function<double(double ours, double theirs, const Contender& them)>;

// One figure of every program, run by run, and how the shell's is compared.
struct Figure {
    std::string name;
    std::string unit;
    Ratio ratio;
    // How the ratio is formed, as printed.
    std::string ratio_is;
    // Whether a bare window has the moment at all (a hidden main window shown, it has not).
    bool bare_comparable = true;
    // The goals against the floor and, where one is set, against the bare window with Qt's
    // defaults.
    const char* floor_goal = nullptr;
    const char* qt_defaults_goal = nullptr;
    std::vector<std::vector<double>> values{};  // [contender][run]
};

// A moment seen from outside: a pixel of the screen passing a test.
struct Mark {
    QPoint point;
    std::function<bool(QColor)> reached;
    Figure figure;
};

struct Measure {
    std::vector<double> ms;  // per mark; -1 when it was not reached in 30 s
    TreeMemory memory;
};

std::string command_name(platform::ProcessId id) {
    std::ifstream comm(fmt::format("/proc/{}/comm", id));
    std::string name;
    std::getline(comm, name);
    return name;
}

// The tree's memory, the backend (the demo's program name) left out.
TreeMemory memory_without_backend(platform::ProcessId root) {
    std::vector<platform::ProcessId> tree = platform::process_tree(root);
    std::erase_if(tree, [](platform::ProcessId id) {
        return command_name(id).starts_with("ordovan_backend");
    });
    return tree_memory(tree);
}

void wait_until_port_free() {
    while (!platform::loopback_port_holders(config::backend_port)
                .value_or(std::vector<platform::PortHolder>{})
                .empty()) {
        QThread::msleep(5);
    }
}

// Spawn until every mark is reached (or 30 s); with `weigh`, the tree's memory a while after.
// Everything it started is gone and the screen black again when it returns.
Measure run_once(const Launch& launch, const std::vector<Mark>& marks, bool weigh) {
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
    Measure measure{std::vector<double>(marks.size(), -1), {}};
    std::size_t left = marks.size();
    while (left > 0 && clock.elapsed() < 30'000) {
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (measure.ms[i] >= 0 || !marks[i].reached(pixel_at(marks[i].point))) continue;
            measure.ms[i] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            --left;
        }
        QThread::msleep(2);
    }
    if (weigh) {
        QThread::msleep(3000);
        measure.memory = memory_without_backend(child->id());
    }
    (void)platform::kill_process_tree(child->id());
    (void)child->wait();
    for (const Mark& mark : marks) {
        while (pixel_at(mark.point) != QColor(Qt::black))
            QThread::msleep(10);
    }
    return measure;
}

// A demo backend answering ready on the interface's port while a bare window runs.
class ReadyBackend {
public:
    ReadyBackend()
        : process_(platform::Process::start(
                       {.program = DEMO_BACKEND, .output = platform::OutputMode::discard})
                       .value()) {
        while (!demo_backend_ready())
            QThread::msleep(5);
    }
    ~ReadyBackend() {
        (void)process_.kill();
        (void)process_.wait();
        wait_until_port_free();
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

// Over the fixed wait: the shell's time and the floor's without it, a bare window's as it is.
double beyond_fixed_wait(double ours, double theirs, const Contender& them) {
    const double wait = fixed_wait_before_navigation_ms;
    return (ours - wait) / (runs_the_sequence(them) ? theirs - wait : theirs);
}

// Against the floor as it is; against a bare window given the waits it does not have.
double with_the_waits(double ours, double theirs, const Contender& them) {
    const double waits = ready_delay_ms + fixed_wait_before_navigation_ms;
    return ours / (runs_the_sequence(them) ? theirs : waits + theirs);
}

double plain(double ours, double theirs, const Contender&) {
    return ours / theirs;
}

// The shell's median, each other program's, and the median of the runs' ratios.
void report(const Figure& figure, const std::vector<Contender>& contenders) {
    fmt::print("{}: ordovan {:.1f} {} (ratio: {})\n", figure.name, median(figure.values[0]),
               figure.unit, figure.ratio_is);
    for (std::size_t c = 1; c < contenders.size(); ++c) {
        const Contender& them = contenders[c];
        if (!figure.bare_comparable && !runs_the_sequence(them)) continue;
        std::vector<double> ratios;
        for (std::size_t run = 0; run < figure.values[c].size(); ++run) {
            ratios.push_back(figure.ratio(figure.values[0][run], figure.values[c][run], them));
        }
        const char* goal = them.kind == Kind::floor                   ? figure.floor_goal
                           : them.kind == Kind::bare_with_qt_defaults ? figure.qt_defaults_goal
                                                                      : nullptr;
        fmt::print("  against the {}: {:.1f} {}, ratio {:.2f} (median of the runs' ratios){}\n",
                   them.name, median(figure.values[c]), figure.unit, median(ratios),
                   goal != nullptr ? fmt::format("; goal <= {}", goal) : std::string());
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::string scenario = argc > 1 ? argv[1] : "splash";
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (scenario != "splash" && scenario != "interface" && scenario != "delayed" &&
        scenario != "memory") {
        fmt::print(stderr, "unknown scenario {}: splash, interface, delayed or memory\n", scenario);
        return 2;
    }
    const bool weigh = scenario == "memory";
    const bool delayed_backend = scenario == "splash" || scenario == "delayed";

    const std::string plain_ratio = "ordovan / theirs";
    const QPoint centre = QGuiApplication::primaryScreen()->geometry().center();
    // Just inside the splash's top-left corner, where only its page's background shows; and
    // just inside the main window's left edge, below the splash, where only the interface's
    // body shows.
    const QPoint in_splash = centre + QPoint(-244, -194);
    const QPoint in_main = centre + QPoint(-695, 300);
    const Mark splash_painted{in_splash,
                              [](QColor c) { return near(c, splash_background); },
                              {"splash page painted", "ms", plain, plain_ratio, true, "1.05"}};
    const Mark main_mapped{in_main,
                           [](QColor c) { return c != QColor(Qt::black); },
                           {"main window mapped", "ms", plain, plain_ratio, false, "1.05"}};
    const Mark interface_painted{
        in_main, [](QColor c) { return near(c, interface_background); },
        delayed_backend
            ? Figure{"interface painted", "ms", with_the_waits,
                     "ordovan / floor, ordovan / (2 s ready delay + fixed 200 ms + bare)", true,
                     "1.05"}
            : Figure{"interface painted", "ms", beyond_fixed_wait,
                     "beyond the fixed 200 ms: (ordovan - 200) / (floor - 200), "
                     "(ordovan - 200) / bare",
                     true, "1.05", "0.90"}};
    std::vector<Mark> marks;
    if (scenario == "splash") marks = {splash_painted};
    if (scenario == "interface") marks = {main_mapped, interface_painted};
    if (scenario == "delayed" || weigh) marks = {interface_painted};

    // The shell composes its pages in software without graphics hardware (unless the
    // environment chose), and then loads no GL: so does the floor, and so is the first bare
    // window told to do. All three reach "localhost" at 127.0.0.1.
    const bool software = !std::getenv("QT_QUICK_BACKEND") && !std::getenv("QSG_RHI_BACKEND") &&
                          !platform::graphics_hardware_available();
    Environment shell_settings{
        {"QTWEBENGINE_CHROMIUM_FLAGS", "\"--host-resolver-rules=MAP localhost 127.0.0.1\""}};
    if (software) {
        shell_settings.emplace_back("QT_QUICK_BACKEND", "software");
        shell_settings.emplace_back("QT_XCB_GL_INTEGRATION", "none");
    }
    const Environment backend_delay =
        delayed_backend
            ? Environment{{"ORDOVAN_DEMO_READY_DELAY_MS", std::to_string(ready_delay_ms)}}
            : Environment{};
    const bool bare_on_interface = scenario != "splash";
    const std::vector<std::string> bare_page =
        bare_on_interface ? std::vector<std::string>{"http://localhost:8001/", "1400", "900"}
                          : std::vector<std::string>{"splash_ordovan.html", "500", "400"};
    const std::vector<Contender> contenders{
        {Kind::shell, "ordovan", {ORDOVAN_PROGRAM, {}, backend_delay}},
        {Kind::floor, "same-sequence floor", {SAME_SEQUENCE_PROGRAM, {}, backend_delay}},
        {Kind::bare_with_shell_settings,
         "bare window, shell's settings",
         {BARE_WINDOW_PROGRAM, bare_page, shell_settings}},
        {Kind::bare_with_qt_defaults,
         "bare window, Qt's defaults",
         {BARE_WINDOW_PROGRAM, bare_page, {}}},
    };
    const auto run_contender = [&](const Contender& contender, bool weigh_it) {
        std::optional<ReadyBackend> backend;
        if (bare_on_interface && !runs_the_sequence(contender)) backend.emplace();
        const Measure measure = run_once(contender.launch, marks, weigh_it);
        // The backend a program started ends after it, through the shell's guardian.
        if (runs_the_sequence(contender)) wait_until_port_free();
        return measure;
    };
    fmt::print("composition: {}\n", software
                                        ? "no graphics hardware: the shell and the floor compose "
                                          "in software and load no GL, and so does the bare "
                                          "window given the shell's settings"
                                        : "through the graphics hardware");

    for (const Contender& contender : contenders)  // warm-up: caches, fonts, profiles
        run_contender(contender, false);
    std::vector<Figure> figures;
    for (const Mark& mark : marks)
        figures.push_back(mark.figure);
    if (weigh) {
        figures = {
            {"memory, the tree's distinct physical pages", "MiB", plain, plain_ratio, true, "1.03"},
            {"memory, the kernel's PSS", "MiB", plain, plain_ratio}};
    }
    for (Figure& figure : figures)
        figure.values.resize(contenders.size());
    for (int run = 0; run < runs; ++run) {
        std::string line = fmt::format("run {}:", run + 1);
        for (std::size_t c = 0; c < contenders.size(); ++c) {
            const Measure measure = run_contender(contenders[c], weigh);
            std::vector<double> values = measure.ms;
            if (weigh) values = {measure.memory.distinct_mib, measure.memory.pss_mib};
            line += fmt::format("{} {}", c == 0 ? "" : ";", contenders[c].name);
            for (std::size_t f = 0; f < figures.size(); ++f) {
                figures[f].values[c].push_back(values[f]);
                line += fmt::format(" {:.0f}", values[f]);
            }
        }
        fmt::print("{}\n", line);
    }
    if (weigh && figures[0].values[0].front() == 0) {
        fmt::print("the system shows page frames to a privileged reader only: no distinct pages\n");
    }
    fmt::print("medians of {} alternating runs; the runs' figures in the order:", runs);
    for (const Figure& figure : figures)
        fmt::print(" {} ({})", figure.name, figure.unit);
    fmt::print("\n");
    for (const Figure& figure : figures)
        report(figure, contenders);
    return 0;
}
