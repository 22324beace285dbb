#include "ombrel/ombrel_commands.h"

#include <exception>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "editions/addons.h"
#include "editions/edition.h"
#include "ombrel/databases.h"
#include "ombrel/model_commands.h"
#include "ombrel/model_run.h"
#include "ombrel/phreeqc.h"
#include "ombrel/pins.h"
#include "ombrel/tool_info.h"

namespace ordovan::ombrel {

namespace {

using commands::CommandRequest;
using platform::Json;

constexpr std::string_view module_name = "ombrel";

std::expected<void, std::string> check_module(const CommandRequest& request) {
    const bool enabled =
        editions::module_enabled(request.context.edition, module_name, editions::addon_modules);
    if (!enabled) return std::unexpected("OMBREL n'est pas embarqué dans cette édition.");
    return {};
}

template <typename T>
CommandResult answer(std::expected<T, std::string> outcome) {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if constexpr (std::is_same_v<T, OmbrelSortie>) {
        return to_json(*outcome);
    } else {
        return Json(std::move(*outcome));
    }
}

// The work of a tool command after its arguments are read: the module check first, and an
// abnormal end of the work as "Tâche interrompue : ...".
template <typename Work>
CommandResult tool_work(const CommandRequest& request, const Work& work) {
    try {
        if (auto enabled = check_module(request); !enabled) return std::unexpected(enabled.error());
        return answer(work());
    } catch (const std::exception& error) {
        return std::unexpected(fmt::format("Tâche interrompue : {}", error.what()));
    } catch (...) {
        return std::unexpected("Tâche interrompue : exception inconnue");
    }
}

}  // namespace

CommandResult ombrel_info_command(const CommandRequest&) {
    try {
        return to_json(ombrel_info());
    } catch (...) {
        return to_json(OmbrelInfo{});
    }
}

CommandResult ombrel_verifier_command(const CommandRequest& request) {
    auto source = request.arguments.string("source");
    if (!source) return std::unexpected(source.error());
    auto profil = request.arguments.optional_string("profil");
    if (!profil) return std::unexpected(profil.error());
    return tool_work(request, [&] { return ombrel_verifier(*source, *profil); });
}

CommandResult ombrel_executer_command(const CommandRequest& request) {
    auto jeton = request.arguments.uint64("jeton");
    if (!jeton) return std::unexpected(jeton.error());
    auto source = request.arguments.string("source");
    if (!source) return std::unexpected(source.error());
    auto profil = request.arguments.optional_string("profil");
    if (!profil) return std::unexpected(profil.error());
    auto moteur = request.arguments.optional_string("moteur");
    if (!moteur) return std::unexpected(moteur.error());
    auto conserver = request.arguments.optional_boolean("conserver");
    if (!conserver) return std::unexpected(conserver.error());
    const RunRequest run{*jeton, std::move(*source), std::move(*profil), std::move(*moteur),
                         conserver->value_or(false)};
    DavazEndpoint davaz{request.context.backend_host, request.context.backend_port};
    davaz.checks = request.context.backend_checks;
    return tool_work(request, [&] { return ombrel_executer(run, davaz); });
}

CommandResult ombrel_interrompre_command(const CommandRequest& request) {
    auto jeton = request.arguments.uint64("jeton");
    if (!jeton) return std::unexpected(jeton.error());
    return Json(ombrel_interrompre(*jeton));
}

CommandResult ombrel_formater_command(const CommandRequest& request) {
    auto source = request.arguments.string("source");
    if (!source) return std::unexpected(source.error());
    return tool_work(request, [&] { return ombrel_formater(*source); });
}

CommandResult ombrel_expliquer_command(const CommandRequest& request) {
    auto code = request.arguments.string("code");
    if (!code) return std::unexpected(code.error());
    return tool_work(request, [&] { return ombrel_expliquer(*code); });
}

CommandResult ombrel_epingler_command(const CommandRequest& request) {
    auto chemin = request.arguments.optional_string("chemin");
    if (!chemin) return std::unexpected(chemin.error());
    auto racine = request.arguments.optional_string("racine");
    if (!racine) return std::unexpected(racine.error());
    ombrel_epingler(*chemin, *racine);
    return Json(nullptr);
}

CommandResult ombrel_bases_command(const CommandRequest&) {
    try {
        return to_json(ombrel_bases());
    } catch (...) {
        return to_json(OmbrelBases{});
    }
}

CommandResult phreeqc_chemin_command(const CommandRequest& request) {
    auto epingle = request.arguments.optional_string("epingle");
    if (!epingle) return std::unexpected(epingle.error());
    const auto path = phreeqc_chemin(*epingle);
    return path ? Json(*path) : Json(nullptr);
}

}  // namespace ordovan::ombrel
