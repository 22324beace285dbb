/*
 * Keeps a constant table that ties each diagnostic code to a short French title and a longer
 * explanation, and finds an entry by its code text. The same entry serves the one-line messages,
 * which use the title, and the explain command, which prints the explanation. The table is never
 * modified, so lookups share no changing state.
 */
#include "diagnostic_codes.h"

#include <algorithm>
#include <array>

namespace ordovan::demo::ombrel {

namespace {

// The array's size is deduced from the entries, so adding one needs no count. Each explanation
// ends with its own newline because explain prints it unchanged.
constexpr std::array codes{
    DiagnosticCode{unknown_name, "nom inconnu",
                   "MR001 — nom inconnu\n"
                   "Une expression utilise un nom qu'aucune ligne précédente ne définit.\n"
                   "Chaque nom doit être défini (« nom = expression ») avant d'être utilisé.\n"},
    DiagnosticCode{syntax_error, "syntaxe",
                   "MR002 — erreur de syntaxe\n"
                   "Une ligne de modèle s'écrit « nom = expression », où l'expression combine\n"
                   "des nombres, des noms, + - * / ^ et des parenthèses. Le reste de la ligne\n"
                   "après « # » est un commentaire.\n"},
    DiagnosticCode{duplicate_name, "nom déjà défini",
                   "MR003 — nom déjà défini\n"
                   "Un nom ne peut être défini qu'une fois dans un modèle.\n"},
    DiagnosticCode{outside_profile, "hors du profil",
                   "MR005 — construction hors du profil\n"
                   "Le profil core n'admet pas l'opérateur de puissance « ^ ». Les profils\n"
                   "identification et extended l'admettent.\n"},
    DiagnosticCode{division_by_zero, "division par zéro",
                   "MR010 — division par zéro\n"
                   "À l'exécution, un diviseur vaut zéro. Les valeurs calculées avant l'erreur\n"
                   "restent dans les résultats.\n"},
    DiagnosticCode{not_finite, "résultat non fini",
                   "MR012 — résultat non fini\n"
                   "À l'exécution, une valeur dépasse les nombres représentables (infini) ou\n"
                   "n'est pas un nombre. Les valeurs calculées avant l'erreur restent dans\n"
                   "les résultats.\n"},
};

}  // namespace

const DiagnosticCode* find_diagnostic_code(std::string_view code) {
    // Compares whole codes, case included: "MR001" is found, "mr001" is not.
    const auto found = std::ranges::find(codes, code, &DiagnosticCode::code);
    // The pointer leads into the static table, so callers may keep it and must not free it.
    return found == codes.end() ? nullptr : &*found;
}

}  // namespace ordovan::demo::ombrel
