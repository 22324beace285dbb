// Quit: from stop_backend's start to the backend process gone, for a cooperative backend (the
// demo), with the sweep of leftovers timed on its own in the same run.
//
//   tests/window/run_isolated build/bench/bench_quit [RUNS]
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>

#include "main/backend_shutdown.h"
#include "platform/process.h"
#include "platform/process_sweep.h"

using namespace ordovan;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool backend_ready() {
    httplib::Client client("127.0.0.1", 8001);
    client.set_connection_timeout(std::chrono::milliseconds(200));
    auto reply = client.Get("/api/ready");
    return reply && reply->status == 200;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
    main::ShutdownSettings settings;
    settings.application_folder = std::filesystem::path(DEMO_BACKEND).parent_path();
    settings.names = {std::filesystem::path(DEMO_BACKEND).filename().string(),
                      "ordovan_backend"};
    std::vector<double> stops, sweeps;
    for (int run = 0; run < runs; ++run) {
        main::BackendProcess slot;
        auto backend = platform::Process::start({.program = DEMO_BACKEND,
                                                 .output = platform::OutputMode::discard});
        if (!backend) return 1;
        while (!backend_ready()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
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
    fmt::print("median: quit to backend gone {:.0f} ms including the sweep's {:.0f} ms "
               "(goal <= 600 ms plus the sweep; 500 ms of it is the fixed grace)\n",
               median(stops), median(sweeps));
    return 0;
}
