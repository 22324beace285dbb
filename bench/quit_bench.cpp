// Quit: from stop_backend's start to the backend process gone, for a cooperative backend (the
// demo), with the sweep of leftovers timed on its own in the same run; and the shell's own
// end after the menu's quit, with a page that has just written 1 MB to local storage beside
// one that wrote a few bytes (the web engine writes pages' data before the process ends).
//
//   tests/gui/run_isolated build/bench/bench_quit [RUNS]
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "demo_backend.h"
#include "main/backend_shutdown.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_sweep.h"

using namespace ordovan;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

#ifdef QUIT_PROBE
// The menu's quit right after the page stored `bytes` more: from the quit's request (the probe
// marks it) to the shell's process gone.
double menu_quit_ms(std::size_t bytes) {
    const std::filesystem::path records =
        platform::temp_dir() / fmt::format("ordovan-bench-quit-{}", ::getpid());
    std::filesystem::remove_all(records);
    std::filesystem::create_directories(records);
    auto probe = platform::Process::start(
        {.program = QUIT_PROBE,
         .arguments = {records.string(), "write", "menu", "bench", std::to_string(bytes)},
         .output = platform::OutputMode::discard});
    if (!probe) return -1;
    while (!std::filesystem::exists(records / "written")) {
        if (auto ended = probe->try_wait(); !ended || ended->has_value()) return -1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const auto requested = Clock::now();
    while (true) {
        if (auto ended = probe->try_wait(); !ended || ended->has_value()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const double took = ms_since(requested);
    // The stand-in backend the menu's quit leaves running.
    std::ifstream pid_file(records / "backend.pid");
    platform::ProcessId backend = 0;
    if (pid_file >> backend) (void)platform::kill_process_tree(backend);
    std::filesystem::remove_all(records);
    return took;
}
#endif

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    main::ShutdownSettings settings;
    settings.application_folder = std::filesystem::path(DEMO_BACKEND).parent_path();
    settings.names = {std::filesystem::path(DEMO_BACKEND).filename().string(), "ordovan_backend"};
    // The demo stops only for its own shell's token.
    settings.security_token = "bench-quit-token";
#ifdef QUIT_PROBE
    std::vector<double> plain, written;
    for (int run = 0; run < runs; ++run) {
        plain.push_back(menu_quit_ms(0));
        written.push_back(menu_quit_ms(1024 * 1024));
        fmt::print(
            "run {}: menu quit to shell gone {:.0f} ms; after 1 MB in local storage "
            "{:.0f} ms\n",
            run + 1, plain.back(), written.back());
    }
    fmt::print(
        "median: menu quit to shell gone {:.0f} ms; after 1 MB in local storage {:.0f} ms "
        "(the web engine's writing is bounded at 3000 ms)\n",
        median(plain), median(written));
#endif
    std::vector<double> stops, sweeps;
    for (int run = 0; run < runs; ++run) {
        main::BackendProcess slot;
        auto backend = platform::Process::start(
            {.program = DEMO_BACKEND,
             .set_environment = {{"ORDOVAN_SECURITY_TOKEN", settings.security_token}},
             .output = platform::OutputMode::discard});
        if (!backend) return 1;
        while (!demo_backend_ready())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        slot.process = std::move(*backend);

        const auto stop_start = Clock::now();
        main::stop_backend(slot, settings);
        stops.push_back(ms_since(stop_start));

        const auto sweep_start = Clock::now();
        platform::end_user_processes_named(settings.names.triple);
        platform::end_user_processes_named(settings.names.short_name);
        platform::end_backend_python_servers(settings.application_folder);
        sweeps.push_back(ms_since(sweep_start));
        fmt::print("run {}: stop_backend {:.0f} ms, of which the sweep about {:.0f} ms\n", run + 1,
                   stops.back(), sweeps.back());
    }
    fmt::print(
        "median: quit to backend gone {:.0f} ms including the sweep's {:.0f} ms "
        "(goal <= 150 ms plus the sweep; the grace ends when the backend has)\n",
        median(stops), median(sweeps));

    return 0;
}
