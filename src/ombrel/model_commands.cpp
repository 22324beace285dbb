#include "ombrel/model_commands.h"

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "ombrel/checks.h"
#include "ombrel/located_tool.h"
#include "ombrel/text.h"
#include "ombrel/tool_runner.h"
#include "ombrel/work_folder.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

namespace fs = std::filesystem;

namespace {

// A fresh time-named folder holding the model; the folder stays if the tool cannot be run.
struct PreparedModel {
    ToolLocation tool;
    fs::path folder;
    fs::path model;
};

std::expected<PreparedModel, std::string> prepare_model(std::string_view source) {
    auto tool = locate_for_operation();
    if (!tool) return std::unexpected(tool.error());
    const fs::path folder = timed_folder();
    if (auto prepared = prepare_folder(folder); !prepared) return std::unexpected(prepared.error());
    if (auto written = write_model(folder, source); !written)
        return std::unexpected(written.error());
    return PreparedModel{std::move(*tool), folder, folder / model_file};
}

}  // namespace

std::expected<OmbrelSortie, std::string> ombrel_verifier(std::string_view source,
                                                         const std::optional<std::string>& profil) {
    if (auto checked = check_profile(profil); !checked) return std::unexpected(checked.error());
    auto prepared = prepare_model(source);
    if (!prepared) return std::unexpected(prepared.error());

    std::vector<std::string> arguments{"check"};
    if (profil) arguments.insert(arguments.end(), {"--profile", *profil});
    arguments.push_back(path_text(prepared->model));
    auto run = run_tool(prepared->tool.path, arguments, prepared->folder, 0);
    if (!run) return std::unexpected(run.error());
    remove_folder(prepared->folder);
    return OmbrelSortie{run->exit_code, std::move(run->standard_output),
                        std::move(run->standard_error), std::nullopt};
}

std::expected<std::string, std::string> ombrel_formater(std::string_view source) {
    auto prepared = prepare_model(source);
    if (!prepared) return std::unexpected(prepared.error());

    auto run =
        run_tool(prepared->tool.path, {"fmt", path_text(prepared->model)}, prepared->folder, 0);
    if (!run) return std::unexpected(run.error());
    auto formatted = [&]() -> std::expected<std::string, std::string> {
        if (run->exit_code != 0)
            return std::unexpected(std::string(trim_white_space(run->standard_error)));
        auto text = platform::read_utf8_file(prepared->model);
        if (!text)
            return std::unexpected(fmt::format("Relecture après formatage : {}", text.error()));
        return text;
    }();
    remove_folder(prepared->folder);
    return formatted;
}

std::expected<std::string, std::string> ombrel_expliquer(std::string_view code) {
    auto trimmed = check_diagnostic_code(code);
    if (!trimmed) return std::unexpected(trimmed.error());
    auto tool = locate_for_operation();
    if (!tool) return std::unexpected(tool.error());

    auto run = run_tool(tool->path, {"explain", *trimmed}, platform::temp_dir(), 0);
    if (!run) return std::unexpected(run.error());
    if (!is_blank(run->standard_output)) return std::move(run->standard_output);
    return std::move(run->standard_error);
}

}  // namespace ordovan::ombrel
