// The private folders in the temporary folder where the tool works on a copy of the model.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "ombrel/tool_runner.h"

namespace ordovan::ombrel {

inline constexpr std::string_view model_file = "modele.ombrel";
inline constexpr std::string_view lowered_model_file = "modele.ombrelir.json";
inline constexpr std::string_view results_file = "resultats.json";

// "ordovan-ombrel-<token>": a run's folder, cleared by the next run of the same token.
std::filesystem::path run_folder(RunToken token);

// "ordovan-ombrel-<nanoseconds since 1970>" for a check or a format. Two calls of this process
// never give the same name, even within one tick of the clock.
std::filesystem::path timed_folder();

// Removes what the folder holds, then creates it afresh for this user alone. A folder that
// someone else creates meanwhile, or leaves behind where it cannot be removed, is refused
// rather than shared. Fails with "Répertoire de travail : <system text>".
std::expected<void, std::string> prepare_folder(const std::filesystem::path& folder);

// Writes the source to modele.ombrel; fails with "Écriture de modele.ombrel : <system text>".
std::expected<void, std::string> write_model(const std::filesystem::path& folder,
                                             std::string_view source);

// Errors are ignored: a folder left behind only takes room.
void remove_folder(const std::filesystem::path& folder);

}  // namespace ordovan::ombrel
