// Running a model: the tool lowers it (build step), then the tool's own engine or the
// backend's Davaz service runs it; and interrupting a run by its token.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "ombrel/davaz.h"
#include "ombrel/records.h"
#include "ombrel/tool_runner.h"

namespace ordovan::ombrel {

struct RunRequest {
    RunToken jeton = 0;
    std::string source;
    std::optional<std::string> profil;
    std::optional<std::string> moteur;
    bool conserver = false;
};

// In the folder of the run's token: "build [--profile P] <model> -o <lowered>" under the token,
// then "run <lowered> -o <results>" under the token or the Davaz request. A failed build
// answers its own outcome and nothing runs. With `conserver` the folder stays and the log ends
// with "[OMBREL] Fichiers conservés : <folder>"; otherwise it is removed. A failure after the
// folder is prepared leaves it in place.
std::expected<OmbrelSortie, std::string> ombrel_executer(const RunRequest& request,
                                                         const DavazEndpoint& davaz);

// Ends the whole process tree of every tool process registered under the token; false when
// there is none (token 0 never has any). The registry pairs go when their waits end.
bool ombrel_interrompre(RunToken jeton, const RunRegistry& registry = run_registry());

}  // namespace ordovan::ombrel
