#include "main/run_logs.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/diagnostics.h"
#include "platform/log_file.h"
#include "platform/paths.h"
#include "platform/private_folder.h"

namespace ordovan::main {

namespace fs = std::filesystem;

namespace {

// Both logs and the folder they share.
class RunLogs {
public:
    explicit RunLogs(std::string_view appdata_subdir)
        : appdata_subdir_(appdata_subdir),
          shell_([this] { return file("ordovan.log"); }),
          backend_([this] { return file("backend.log"); }) {}

    platform::LogFile& shell() { return shell_; }
    platform::LogFile& backend() { return backend_; }

private:
    // On the writers' threads. The first prepares the folder; one that cannot be used is told
    // once, for both logs.
    std::optional<fs::path> file(std::string_view name) {
        std::call_once(folder_prepared_, [this] {
            if (auto folder = prepare_logs_folder(appdata_subdir_)) {
                folder_ = std::move(*folder);
            } else {
                platform::print_err("[Log] Journaux non écrits : {}", folder.error());
            }
        });
        if (!folder_) return std::nullopt;
        return *folder_ / name;
    }

    std::string appdata_subdir_;
    std::once_flag folder_prepared_;
    std::optional<fs::path> folder_;
    // Last: their writers use the members above.
    platform::LogFile shell_;
    platform::LogFile backend_;
};

std::atomic<RunLogs*> run_logs{nullptr};

}  // namespace

std::expected<fs::path, std::string> prepare_logs_folder(std::string_view appdata_subdir) {
    const fs::path base = platform::local_app_data_dir().value_or(platform::temp_dir());
    return platform::prepare_private_folder(base,
                                            platform::path_from_utf8(appdata_subdir) / "logs");
}

void start_run_logs(std::string_view appdata_subdir) {
    if (run_logs.load() != nullptr) return;
    // Never destroyed: lines come up to the very end of the process.
    auto* logs = new RunLogs(appdata_subdir);
    run_logs.store(logs);
    platform::copy_lines_to([logs](std::string_view line) { logs->shell().add(line); });
    // A return from main; the end after a quit lets the logs write by itself.
    std::atexit(platform::finish_log_files);
}

void hide_in_logs(std::string secret) {
    platform::hide_in_lines(std::move(secret));
}

void log_backend_line(std::string_view line) {
    if (RunLogs* logs = run_logs.load()) logs->backend().add(line);
}

}  // namespace ordovan::main
