#include "main/page_recovery.h"

#include <chrono>

#include "main/notices.h"
#include "platform/diagnostics.h"

namespace ordovan::main {

namespace {

constexpr int reloads_at_most = 3;
constexpr std::chrono::seconds reloads_period{60};

}  // namespace

PageRecovery::PageRecovery(std::string language, std::string notice_page)
    : language_(std::move(language)), notice_page_(std::move(notice_page)) {}

void PageRecovery::page_process_ended(shell::Shell& shell, const shell::PageProcessEnd& end) {
    platform::print_out("[App] Page arrêtée dans {} : {} (code de sortie {})", end.window_label,
                        shell::page_end_name(end.kind), end.exit_code);
    const std::shared_ptr<shell::Window> window = shell.find_window(end.window_label);
    if (!window) return;
    bool reload = false;
    {
        std::scoped_lock lock(lock_);
        auto budget = budgets_.try_emplace(end.window_label, reloads_at_most, reloads_period).first;
        reload = budget->second.take().has_value();
    }
    if (reload) {
        (void)window->reload();
        return;
    }
    platform::print_out("[App] Page arrêtée trop souvent dans {} : elle n'est pas rechargée",
                        end.window_label);
    (void)window->load(
        shell::notice_url(notice_page_, page_stopped_notice(language_, end.page_url)));
}

}  // namespace ordovan::main
