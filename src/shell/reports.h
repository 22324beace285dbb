// The lines the shell's windows and web engine write to the log. The adapter says when each is
// due; what it says is written here, once.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ordovan::shell::report {

// Navigations and new windows; addresses are shortened (a data address may be megabytes long).
void navigation_refused(std::string_view window_label, std::string_view address);
void new_window_refused(std::string_view window_label, std::string_view address);
void new_window_not_allowed(std::string_view window_label, std::string_view refusal);
void new_window_opened(std::string_view window_label, std::string_view address);
void handed_to_system(std::string_view window_label, std::string_view address,
                      const std::expected<void, std::string>& opened);

// The first request to the backend's port held back while the backend does not answer.
void backend_requests_held(int port);

// A page's channel, asked again for every message.
void call_refused(std::string_view name, std::string_view page_address,
                  std::string_view window_label);
void reloaded_without_channel(std::string_view window_label);

// A window's page.
void print_failed(std::string_view window_label);
void page_unresponsive(std::string_view window_label, std::chrono::seconds waited);
void page_stopped_by_user(std::string_view window_label);

// The shell's own start.
void kept_network_data_not_removed(const std::filesystem::path& folder, std::error_code error);
void termination_requests_unwatched(std::string_view why);
void later_launches_unheard(std::string_view server);
void start_failed(std::string_view why);

}  // namespace ordovan::shell::report
