/*
 * Describes the page commands as constant data and hands that data out without copying it. A
 * caller walks the rows through command_docs, which views one table that docs builds on its first
 * call, and passes the kind of each argument to kind_name for readable wording or to kind_type for
 * its TypeScript type. Nothing here runs a command or checks a call. The rows are written by hand
 * beside the bodies listed in command_registry.cpp, so a change to what a command takes, answers
 * or rejects with has to be repeated here. The table does not change once built, so threads may
 * read it together.
 */
#include "commands/command_reference.h"

namespace ordovan::commands {

namespace {

using enum ArgumentKind;
using enum Presence;

// The table is a static inside a function, not at namespace scope, so it is built when first asked
// for and is ready even for code that runs while another file's globals are being set up. If two
// threads make the first call together, the language lets one build it while the other waits.
// Position carries meaning: the ninth row is get_pending_authorizations here and in command_rows
// alike, and a command added or moved there needs the same step here.
const std::vector<CommandDoc>& docs() {
    // Designated initializers must follow the member order of CommandDoc. An argument key has to
    // match, letter for letter, what the body asks for: resolve_authorization reads clientId,
    // authorized and remember, and its row lists them in that order. An empty errors list does not
    // mean that the call cannot be rejected: set_api_access_mode has one, yet its body rejects
    // when mode cannot be read, and dispatch rejects when the pool refuses the work. Bare words
    // such as string and required are enumerators brought in by the using enum lines above, not
    // types.
    static const std::vector<CommandDoc> table = {
        {.name = "menu_conditions",
         .arguments = {{"modules", string_list, required, "module names"}},
         .reply_type = "{ modules: Record<string, boolean> }",
         .reply = "whether each module is in the edition or its add-ons, by the test that shows or "
                  "hides the gated submenus",
         .errors = {},
         .example = R"({"modules": {"ombrel": true}})"},
        {.name = "sync_panel_checks",
         .arguments = {{"ouverts", string_list, required,
                        "ids of the open panels among view_panel_files, view_panel_journal, "
                        "view_panel_history, view_panel_db, view_panel_problems, "
                        "view_panel_inspector"}},
         .reply_type = "null",
         .reply = "null; the calling window's menu shows ✓ before the open panels",
         .errors = {},
         .example = "null"},
        {.name = "read_text_file",
         .arguments = {{"path", string, required,
                        "the file, absolute or from the shell's working folder"}},
         .reply_type = "string",
         .reply = "the file's text (UTF-8, a regular file of at most 256 MiB)",
         .errors = {"Failed to read file: REASON"},
         .example = R"("Pb 206/204\n")"},
        {.name = "write_text_file",
         .arguments = {{"path", string, required, "the file; its folder must exist"},
                       {"content", string, required, "the text, written as UTF-8"}},
         .reply_type = "null",
         .reply = "null once written in place (created, or its content replaced)",
         .errors = {"Failed to write file: REASON"},
         .example = "null"},
        {.name = "set_app_language",
         .arguments = {{"language", string, required, "\"fr\" or \"en\", stored as given"}},
         .reply_type = "string",
         .reply = "the language stored; the menu takes it at the next start",
         .errors = {"Failed to write config: REASON"},
         .example = R"("en")"},
        {.name = "get_app_language",
         .arguments = {},
         .reply_type = "string",
         .reply = "the configured language, \"fr\" by default",
         .errors = {},
         .example = R"("fr")"},
        {.name = "relaunch_app",
         .arguments = {},
         .reply_type = "never",
         .reply = "no answer: the backend is stopped and a new shell starts with the same "
                  "arguments",
         .errors = {},
         .example = "null"},
        {.name = "get_security_token",
         .arguments = {},
         .reply_type = "string",
         .reply = "this run's token, the one the backend received in ORDOVAN_SECURITY_TOKEN",
         .errors = {},
         .example = R"("Kq3w-Zr8_xY1vB2nM4cD5eF6gH7iJ8kL9mN0oP1qR2s")"},
        {.name = "get_pending_authorizations",
         .arguments = {},
         .reply_type = "unknown",
         .reply = "the backend's JSON as it is; {\"pending\": []} when the backend cannot say",
         .errors = {},
         .example = R"({"pending": []})"},
        {.name = "resolve_authorization",
         .arguments = {{"clientId", string, required, "the client"},
                       {"authorized", boolean, required, "whether it may use the local API"},
                       {"remember", boolean, required, "whether the backend keeps the choice"}},
         .reply_type = "boolean",
         .reply = "the backend's boolean authorized (false when it has none)",
         .errors = {},
         .example = "true"},
        {.name = "get_api_access_config",
         .arguments = {},
         .reply_type = "unknown",
         .reply = "the backend's JSON as it is",
         .errors = {},
         .example = R"({"mode": "ask"})"},
        {.name = "set_api_access_mode",
         .arguments = {{"mode", string, required, "passed to the backend unchecked"}},
         .reply_type = "boolean",
         .reply = "the backend's boolean success (false when it has none)",
         .errors = {},
         .example = "true"},
        {.name = "revoke_api_client",
         .arguments = {{"clientId", string, required, "the client"}},
         .reply_type = "boolean",
         .reply = "the backend's boolean success (false when it has none)",
         .errors = {},
         .example = "true"},
        {.name = "is_dev_mode",
         .arguments = {},
         .reply_type = "false",
         .reply = "false",
         .errors = {},
         .example = "false"},
        {.name = "list_known_editions",
         .arguments = {},
         .reply_type = "EditionInfo[]",
         .reply = "the seven known editions, the installed one marked is_current",
         .errors = {},
         .example = R"([{"id": "ordovan", "display_name": "Ordovan", "family": "core",)"
                    R"( "accent_color_hex": "#0F3474", "is_current": true}])"},
        {.name = "switch_edition",
         .arguments = {{"editionId", string, required, "an edition id"}},
         .reply_type = "never",
         .reply = "nothing: it always rejects",
         .errors = {"switch_edition non disponible en mode release"},
         .example = "null"},
        {.name = "current_edition_info",
         .arguments = {},
         .reply_type = "EditionInfo",
         .reply = "the installed edition",
         .errors = {},
         .example = R"({"id": "ordovan", "display_name": "Ordovan", "family": "core",)"
                    R"( "accent_color_hex": "#0F3474", "is_current": true})"},
        {.name = "ombrel_info",
         .arguments = {},
         .reply_type = "OmbrelInfo",
         .reply = "whether the OMBREL tool was found, where, how, and its version",
         .errors = {},
         .example = R"({"present": true, "chemin": "/opt/ordovan/binaries/ombrel/ombrel",)"
                    R"( "origine": "bundled", "version": "1.0.0"})"},
        {.name = "ombrel_verifier",
         .arguments = {{"source", string, required, "the model's text"},
                       {"profil", string, optional, "core, identification or extended"}},
         .reply_type = "OmbrelSortie",
         .reply = "the tool's check: code, output, log",
         .errors = {"OMBREL n'est pas embarqué dans cette édition.", "Profil inconnu : PROFIL",
                    "Lancement d'OMBREL impossible : REASON", "Répertoire de travail : REASON",
                    "Tâche interrompue : REASON"},
         .example = R"({"code": 0, "sortie": "", "journal": "", "resultats": null})"},
        {.name = "ombrel_executer",
         .arguments = {{"jeton", uint64, required,
                        "the run's own token, for ombrel_interrompre; runs that share one share "
                        "their work folder"},
                       {"source", string, required, "the model's text"},
                       {"profil", string, optional, "core, identification or extended"},
                       {"moteur", string, optional,
                        "\"natif\" (the default) or \"nexus\" (the backend's Davaz service)"},
                       {"conserver", boolean, optional, "keep the work folder"}},
         .reply_type = "OmbrelSortie",
         .reply = "the run: code, output, log, and the results as text (null when none)",
         .errors = {"OMBREL n'est pas embarqué dans cette édition.", "Profil inconnu : PROFIL",
                    "Moteur inconnu : MOTEUR", "Lancement d'OMBREL impossible : REASON",
                    "Répertoire de travail : REASON", "Davaz est injoignable : REASON",
                    "Réponse de Davaz illisible : stream did not contain valid UTF-8",
                    "Tâche interrompue : REASON"},
         .example = R"({"code": 0, "sortie": "", "journal": "", "resultats": "{\"c\": 8}"})"},
        {.name = "ombrel_interrompre",
         .arguments = {{"jeton", uint64, required, "the token of the run to stop"}},
         .reply_type = "boolean",
         .reply = "true when a run of that token had tool processes to stop",
         .errors = {},
         .example = "true"},
        {.name = "ombrel_formater",
         .arguments = {{"source", string, required, "the model's text"}},
         .reply_type = "string",
         .reply = "the model formatted by the tool",
         .errors = {"OMBREL n'est pas embarqué dans cette édition.",
                    "Lancement d'OMBREL impossible : REASON", "Répertoire de travail : REASON",
                    "Relecture après formatage : REASON", "Tâche interrompue : REASON"},
         .example = R"("a = 2\n")"},
        {.name = "ombrel_expliquer",
         .arguments = {{"code", string, required, "a diagnostic code such as MR001"}},
         .reply_type = "string",
         .reply = "the tool's explanation of the code",
         .errors = {"OMBREL n'est pas embarqué dans cette édition.",
                    "Code de diagnostic invalide : CODE", "Lancement d'OMBREL impossible : REASON",
                    "Tâche interrompue : REASON"},
         .example = R"("MR001: unknown name")"},
        {.name = "ombrel_epingler",
         .arguments = {{"chemin", string, optional, "the tool to use from now on"},
                       {"racine", string, optional, "the tool's home folder"}},
         .reply_type = "null",
         .reply = "null; both absent forget the pins",
         .errors = {},
         .example = "null"},
        {.name = "ombrel_bases",
         .arguments = {},
         .reply_type = "OmbrelBases",
         .reply = "the tool's reference databases and their folder",
         .errors = {},
         .example = R"({"dossier": "/opt/ordovan/binaries/ombrel/databases",)"
                    R"( "bases": ["isotopes-strontium.mrdb"]})"},
        {.name = "phreeqc_chemin",
         .arguments = {{"epingle", string, optional, "a PHREEQC program to prefer"}},
         .reply_type = "string | null",
         .reply = "the PHREEQC program found, or null",
         .errors = {},
         .example = "null"},
        {.name = "app_version",
         .arguments = {},
         .reply_type = "string",
         .reply = "the program's version",
         .errors = {},
         .example = R"("2.0.0")"},
        {.name = "get_minimize_to_tray",
         .arguments = {},
         .reply_type = "boolean",
         .reply = "whether closing the main window hides it",
         .errors = {},
         .example = "false"},
        {.name = "set_minimize_to_tray",
         .arguments = {{"enabled", boolean, required, "hide instead of quitting"}},
         .reply_type = "null",
         .reply = "null once stored",
         .errors = {"REASON (the system's, when ui_state.json cannot be written)"},
         .example = "null"},
        {.name = "get_close_behavior_asked",
         .arguments = {},
         .reply_type = "boolean",
         .reply = "whether the user was asked how closing behaves",
         .errors = {},
         .example = "false"},
        {.name = "set_close_behavior_asked",
         .arguments = {{"asked", boolean, required, "whether the user was asked"}},
         .reply_type = "null",
         .reply = "null once stored",
         .errors = {"REASON (the system's, when ui_state.json cannot be written)"},
         .example = "null"},
        {.name = "reset_close_behavior_asked",
         .arguments = {},
         .reply_type = "null",
         .reply = "null once stored as not asked",
         .errors = {"REASON (the system's, when ui_state.json cannot be written)"},
         .example = "null"},
        {.name = "get_close_behavior",
         .arguments = {},
         .reply_type = R"("zone" | "quitter")",
         .reply = "what closing the main window does: \"zone\" hides it, \"quitter\" quits",
         .errors = {},
         .example = R"("quitter")"},
        {.name = "set_close_behavior",
         .arguments = {{"mode", string, required, "\"zone\"; anything else means \"quitter\""}},
         .reply_type = R"("zone" | "quitter")",
         .reply = "the behaviour stored",
         .errors = {"REASON (the system's, when ui_state.json cannot be written)"},
         .example = R"("zone")"},
        {.name = "get_network_mode",
         .arguments = {},
         .reply_type = R"("standard" | "airgap")",
         .reply = "the configured network mode, the one the backend received",
         .errors = {},
         .example = R"("standard")"},
        {.name = "clear_local_cache",
         .arguments = {},
         .reply_type = "number",
         .reply = "how many entries of the cache folder were removed; the web engine's HTTP "
                  "cache and service workers go too, the pages' storage stays",
         .errors = {"Not a directory", "LOCALAPPDATA introuvable", "REASON"},
         .example = "0"},
        {.name = "fenetre_panneau_ouvrir",
         .arguments = {{"panneaux", string_list, required, "the panel ids the page shows"},
                       {"geometrie", geometry, optional,
                        "where to put it (sides at least 200); else 520 × 760 logical pixels "
                        "where the system places it"}},
         .reply_type = "string",
         .reply = "the slot label, panneau-1 … panneau-4",
         .errors = {"Aucun panneau demande", "Les 4 emplacements de fenetre sont occupes",
                    "URL de panneau invalide : REASON"},
         .example = R"("panneau-1")"},
        {.name = "fenetre_panneau_fermer",
         .arguments = {{"label", string, required, "any window's label"}},
         .reply_type = "null",
         .reply = "null, also for a label without a window; main closes by the close rules",
         .errors = {},
         .example = "null"},
        {.name = "fenetres_panneaux_lister",
         .arguments = {},
         .reply_type = "string[]",
         .reply = "the open slot labels, in slot order",
         .errors = {},
         .example = R"(["panneau-1"])"},
        {.name = "fenetre_panneau_deplacer",
         .arguments = {{"label", string, required, "the window"},
                       {"x", int32, required, "outer left, physical pixels"},
                       {"y", int32, required, "outer top, physical pixels"}},
         .reply_type = "null",
         .reply = "null once moved",
         .errors = {"Fenetre inconnue : LABEL"},
         .example = "null"},
        {.name = "fenetre_panneau_geometrie",
         .arguments = {{"label", string, required, "the window"}},
         .reply_type = "Geometry",
         .reply = "[x, y, largeur, hauteur]: outer position and inner size, physical pixels",
         .errors = {"Fenetre inconnue : LABEL", "Geometrie indisponible"},
         .example = "[80, 60, 520, 760]"},
        {.name = "ecrans_lister",
         .arguments = {},
         .reply_type = "Ecran[]",
         .reply = "the displays",
         .errors = {"Fenetre principale absente"},
         .example = R"([{"nom": "Screen 1", "x": 0, "y": 0, "largeur": 1920, "hauteur": 1080,)"
                    R"( "echelle": 1, "principal": true}])"},
        {.name = "echelle_info",
         .arguments = {},
         .reply_type = "Echelle",
         .reply = "the calling window's display and the automatic zoom for it (applique 0)",
         .errors = {"moniteur illisible"},
         .example = R"({"largeur": 1920, "hauteur": 1080, "systeme": 1, "auto": 1,)"
                    R"( "applique": 0})"},
        {.name = "echelle_definir",
         .arguments = {{"facteur", number, optional,
                        "the zoom, kept within 0.5–2.0; absent or null for the automatic one"}},
         .reply_type = "Echelle",
         .reply = "the same record, with the zoom applied to every window but the splash",
         .errors = {"moniteur illisible"},
         .example = R"({"largeur": 1920, "hauteur": 1080, "systeme": 1, "auto": 1,)"
                    R"( "applique": 1})"},
    };
    // The reference stays good until the statics are destroyed at exit, and the const vector
    // cannot grow, so row addresses do not move. The texts in the rows are string_views, which own
    // nothing: they work because they view string literals, which last as long as the program. A
    // view of a std::string made on the spot would dangle as soon as the table was built.
    return table;
}

}  // namespace

// The vector converts to a span, a pointer and a length, so callers read the rows in place and may
// keep the span while the program runs. What they find in example is JSON text, not the bare
// value: the one for get_app_language is "fr" with its quotation marks, while set_app_language's
// language argument describes the value in prose. Long examples are two raw literals side by side,
// which the compiler joins into one text, so the space between two members has to be written
// inside one of them.
std::span<const CommandDoc> command_docs() {
    return docs();
}

// Gives the wording for people, which keeps the limits that kind_type drops: the jeton of
// ombrel_executer is a "non-negative integer" here but a plain "number" there. It says nothing
// about whether an argument may be left out; that is in the presence field, and a caller has to
// add it. The views returned are of literals, so they can be kept. The switch has no default on
// purpose of coverage: a compiler that warns about unhandled enumerators can then point here when
// ArgumentKind grows.
std::string_view kind_name(ArgumentKind kind) {
    switch (kind) {
        // File paths are described with this kind too. The path of read_text_file is read by its
        // body with arguments.path, not arguments.string, but JSON has no path type and the page
        // sends text in both cases.
        case string:
            return "string";
        case boolean:
            return "boolean";
        // The kind for values that may have a fraction, such as the facteur of echelle_definir,
        // kept within 0.5–2.0; the two integer kinds below are named apart from it.
        case number:
            return "number";
        // The width is part of the wording because it bounds what fits: -2147483648 to 2147483647.
        // Negative values belong to the range, which matters for the x and y of
        // fenetre_panneau_deplacer, since a display left of or above the origin has negative
        // coordinates.
        case int32:
            return "32-bit integer";
        // The wording gives the lower bound and leaves out the upper one, 18446744073709551615 for
        // 64 bits.
        case uint64:
            return "non-negative integer";
        case string_list:
            return "list of strings";
        // Position gives each number its meaning, so the order in this text is part of the
        // contract. In the example of fenetre_panneau_geometrie, [80, 60, 520, 760], the window is
        // at x 80, y 60 and is 520 wide and 760 high.
        case geometry:
            return "[x, y, largeur, hauteur] of 32-bit integers";
    }
    // Reached just for a value that matches no case, such as an integer cast to ArgumentKind or an
    // enumerator added without a case. Without this return, control would run off the end of a
    // function that returns a value, which is undefined behaviour.
    return "";
}

// Gives the type to write in a TypeScript signature. Several kinds share one type, so the result
// cannot be turned back into a kind, and a reader who needs the limits has to be given kind_name
// as well. Like kind_name, it ignores presence: the optional profil of ombrel_verifier gives
// "string", the same as its required source, and the mark for an optional argument has to come
// from the row.
std::string_view kind_type(ArgumentKind kind) {
    switch (kind) {
        case string:
            return "string";
        case boolean:
            return "boolean";
        // Three labels share one result because TypeScript has a single number type for whole and
        // fractional values. That type holds whole numbers exactly just up to 9007199254740991
        // (2^53 - 1), well below the top of uint64, so a larger jeton may already be rounded in
        // the page before it is sent.
        case number:
        case int32:
        case uint64:
            return "number";
        case string_list:
            return "string[]";
        // A type name, not a spelled-out type: it means something just where the definitions
        // declare Geometry. The reply_type of fenetre_panneau_geometrie uses the same name, so
        // renaming it takes a change in both places.
        case geometry:
            return "Geometry";
    }
    // An empty text here would leave a hole in a generated signature, so a new kind needs its case
    // in this switch as well as in kind_name.
    return "";
}

}  // namespace ordovan::commands
