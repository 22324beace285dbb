/*
 * Turns events of the windows, the pages and the start into French log lines, each opening with a
 * bracketed tag for its subject. Every function formats its values and passes the line to
 * print_out or print_err at once, keeping no state, so how often a line appears is up to the
 * caller. Text that may be long, such as an address, goes through line_excerpt first.
 */
#include "shell/reports.h"

#include "platform/diagnostics.h"
#include "platform/paths.h"

namespace ordovan::shell::report {

void navigation_refused(std::string_view window_label, std::string_view address) {
    platform::print_out("[Navigation] Refusée dans {} : {}", window_label,
                        platform::line_excerpt(address));
}

// Shares its line with new_window_not_allowed, with the shortened address standing where that one
// puts a reason.
void new_window_refused(std::string_view window_label, std::string_view address) {
    new_window_not_allowed(window_label, platform::line_excerpt(address));
}

// Prints the text as given: new_window_refused has already shortened its address, and other
// callers pass a reason.
void new_window_not_allowed(std::string_view window_label, std::string_view refusal) {
    platform::print_out("[Navigation] Nouvelle fenêtre refusée depuis {} : {}", window_label,
                        refusal);
}

void new_window_opened(std::string_view window_label, std::string_view address) {
    platform::print_out("[Navigation] Nouvelle fenêtre {} : {}", window_label,
                        platform::line_excerpt(address));
}

// Writes one of two lines. A failure names the window and the opener's error but not the address
// as such; a success names the address but not the window.
void handed_to_system(std::string_view window_label, std::string_view address,
                      const std::expected<void, std::string>& opened) {
    if (!opened) {
        platform::print_out("[Navigation] Adresse non ouverte depuis {} : {}", window_label,
                            platform::line_excerpt(opened.error()));
    } else {
        platform::print_out("[Navigation] Ouvert dans le navigateur du système : {}",
                            platform::line_excerpt(address));
    }
}

void backend_requests_held(int port) {
    platform::print_out(
        "[Security] Requêtes des pages vers le port {} retenues : le serveur local ne répond pas",
        port);
}

// The command's name and the page's address are both shortened, so a long value in either cannot
// swamp the line; the window's label is printed whole.
void call_refused(std::string_view name, std::string_view page_address,
                  std::string_view window_label) {
    platform::print_err("[Security] Appel refuse : {} depuis {} ({})", platform::line_excerpt(name),
                        platform::line_excerpt(page_address), window_label);
}

void reloaded_without_channel(std::string_view window_label) {
    platform::print_out("[App] Page de {} rechargée : canal absent", window_label);
}

void print_failed(std::string_view window_label) {
    platform::print_err("[Impression] Échec de l'impression de la fenêtre {}", window_label);
}

// The parameter's type fixes the unit printed: a caller passing two minutes has them converted,
// and the line says 120 s.
void page_unresponsive(std::string_view window_label, std::chrono::seconds waited) {
    platform::print_out("[App] La page de {} ne répond plus depuis {} s", window_label,
                        waited.count());
}

void page_stopped_by_user(std::string_view window_label) {
    platform::print_out("[App] Page de {} arrêtée à la demande de l'utilisateur", window_label);
}

// The folder is converted to UTF-8 explicitly, since a path's native encoding differs between
// platforms, and the system's own message gives the reason.
void kept_network_data_not_removed(const std::filesystem::path& folder, std::error_code error) {
    platform::print_out("[App] Données du réseau non effacées : {} ({})",
                        platform::path_to_utf8(folder), error.message());
}

void termination_requests_unwatched(std::string_view why) {
    platform::print_err("[App] Signaux d'arrêt non suivis : {}", why);
}

void later_launches_unheard(std::string_view server) {
    platform::print_err("[App] Nouveaux lancements non écoutés : {}", server);
}

void start_failed(std::string_view why) {
    platform::print_err("[ERREUR] Demarrage impossible : {}", why);
}

}  // namespace ordovan::shell::report
