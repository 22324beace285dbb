#include "ombrel/model_run.h"

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "ombrel/checks.h"
#include "ombrel/located_tool.h"
#include "ombrel/text.h"
#include "ombrel/work_folder.h"
#include "platform/files.h"
#include "platform/process.h"

namespace ordovan::ombrel {

namespace fs = std::filesystem;

namespace {

struct RunFiles {
    fs::path folder;
    fs::path model;
    fs::path lowered;
    fs::path results;
};

std::expected<RunStep, std::string> native_run(const ToolLocation& tool, const RunFiles& files,
                                               RunToken token) {
    auto run =
        run_tool(tool.path, {"run", path_text(files.lowered), "-o", path_text(files.results)},
                 files.folder, token);
    if (!run) return std::unexpected(run.error());
    // Read whatever the exit code: a failed run may have written part of its results.
    auto results = platform::read_utf8_file(files.results);
    return RunStep{run->exit_code, std::move(run->standard_output), std::move(run->standard_error),
                   results ? std::optional<std::string>(std::move(*results)) : std::nullopt};
}

std::expected<RunStep, std::string> davaz_run(const RunFiles& files, const DavazEndpoint& davaz) {
    auto lowered = platform::read_utf8_file(files.lowered);
    if (!lowered) {
        return std::unexpected(fmt::format("Relecture du modèle abaissé : {}", lowered.error()));
    }
    return run_on_davaz(davaz, *lowered);
}

}  // namespace

std::expected<OmbrelSortie, std::string> ombrel_executer(const RunRequest& request,
                                                         const DavazEndpoint& davaz) {
    if (auto checked = check_profile(request.profil); !checked) {
        return std::unexpected(checked.error());
    }
    const auto engine = check_engine(request.moteur);
    if (!engine) return std::unexpected(engine.error());
    const auto tool = locate_for_operation();
    if (!tool) return std::unexpected(tool.error());

    const fs::path folder = run_folder(request.jeton);
    const RunFiles files{folder, folder / model_file, folder / lowered_model_file,
                         folder / results_file};
    if (auto prepared = prepare_folder(folder); !prepared) return std::unexpected(prepared.error());
    if (auto written = write_model(folder, request.source); !written) {
        return std::unexpected(written.error());
    }

    std::vector<std::string> build_arguments{"build"};
    if (request.profil)
        build_arguments.insert(build_arguments.end(), {"--profile", *request.profil});
    build_arguments.insert(build_arguments.end(),
                           {path_text(files.model), "-o", path_text(files.lowered)});
    auto build = run_tool(tool->path, build_arguments, folder, request.jeton);
    if (!build) return std::unexpected(build.error());
    if (build->exit_code != 0) {
        if (!request.conserver) remove_folder(folder);
        return OmbrelSortie{build->exit_code, std::move(build->standard_output),
                            std::move(build->standard_error), std::nullopt};
    }

    auto step = *engine == Engine::native ? native_run(*tool, files, request.jeton)
                                          : davaz_run(files, davaz);
    if (!step) return std::unexpected(step.error());

    if (request.conserver) {
        // The tool may have touched the model: the folder keeps the page's source.
        (void)platform::write_file_in_place(files.model, request.source);
        step->log =
            fmt::format("{}\n[OMBREL] Fichiers conservés : {}", step->log, path_text(folder));
    } else {
        remove_folder(folder);
    }
    return OmbrelSortie{step->code, build->standard_output + step->output,
                        build->standard_error + step->log, std::move(step->results)};
}

bool ombrel_interrompre(RunToken jeton, const RunRegistry& registry) {
    const std::vector<platform::ProcessId> processes = registry.processes_of(jeton);
    if (processes.empty()) return false;
    for (const platform::ProcessId process : processes) {
        // A process that has ended meanwhile is no failure of the request.
        (void)platform::kill_process_tree(process);
    }
    return true;
}

}  // namespace ordovan::ombrel
