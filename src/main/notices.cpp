#include "main/notices.h"

#include <fmt/format.h>

namespace ordovan::main {

namespace {

bool french(std::string_view language) {
    return language == "fr";
}

shell::Notice notice(std::string_view language) {
    shell::Notice made;
    made.language = french(language) ? "fr" : "en";
    return made;
}

// At most `line_shown_at_most` bytes of the line, cut between characters.
std::string shown_line(std::string_view line) {
    if (line.size() <= line_shown_at_most) return std::string(line);
    std::size_t end = line_shown_at_most;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
        --end;
    return std::string(line.substr(0, end)) + "…";
}

}  // namespace

shell::Notice port_taken_notice(std::string_view language, std::string_view why,
                                std::string target) {
    shell::Notice made = notice(language);
    if (french(language)) {
        made.title = "Interface non chargée";
        made.message =
            "Le port du serveur local est occupé par un autre programme : l'interface n'a pas "
            "été chargée, pour que ce programme n'ait accès ni à vos fichiers ni à Ordovan.";
        made.button = "Réessayer";
    } else {
        made.title = "Interface not loaded";
        made.message =
            "The local server's port is held by another program: the interface was not loaded, "
            "so that this program reaches neither your files nor Ordovan.";
        made.button = "Try again";
    }
    made.details = std::string(why);
    made.target = std::move(target);
    return made;
}

shell::Notice page_stopped_notice(std::string_view language, std::string target) {
    shell::Notice made = notice(language);
    if (french(language)) {
        made.title = "L'interface s'est arrêtée";
        made.message = "La page s'est arrêtée plusieurs fois de suite. Vous pouvez la recharger.";
        made.button = "Recharger";
    } else {
        made.title = "The interface stopped";
        made.message = "The page stopped several times in a row. You can load it again.";
        made.button = "Reload";
    }
    made.target = std::move(target);
    return made;
}

shell::Notice backend_stopped_notice(std::string_view language, std::optional<int> exit_code,
                                     std::span<const std::string> last_lines) {
    shell::Notice made = notice(language);
    if (french(language)) {
        made.title = "Le serveur local s'est arrêté";
        const std::string code =
            exit_code ? fmt::format(" (code de sortie {})", *exit_code) : std::string();
        made.message =
            fmt::format("Le serveur local s'est arrêté{} et n'a pas pu être redémarré.", code);
        made.button = "Redémarrer";
    } else {
        made.title = "The local server stopped";
        const std::string code =
            exit_code ? fmt::format(" (exit code {})", *exit_code) : std::string();
        made.message =
            fmt::format("The local server stopped{} and could not be started again.", code);
        made.button = "Restart";
    }
    for (const std::string& line : last_lines)
        made.details += shown_line(line) + "\n";
    made.action = shell::Notice::Action::restart_backend;
    return made;
}

UnresponsiveTexts unresponsive_texts(std::string_view language) {
    if (french(language)) return {"L'interface ne répond pas", "Attendre", "Recharger"};
    return {"The interface is not responding", "Wait", "Reload"};
}

shell::FindBarTexts find_bar_texts(std::string_view language) {
    if (french(language)) {
        return {"Rechercher dans la page", "Occurrence précédente", "Occurrence suivante",
                "Fermer la recherche"};
    }
    return {"Find in page", "Previous match", "Next match", "Close the find bar"};
}

std::string session_ending_text(std::string_view language) {
    if (french(language)) return "Arrêt du service et enregistrement des données…";
    return "Stopping the service and saving data…";
}

}  // namespace ordovan::main
