// Checking, formatting and explaining with the tool, each on a private copy of the model.
// The module check is the caller's; every other check and failure text is here.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ombrel/records.h"

namespace ordovan::ombrel {

// "check [--profile P] <model>": the tool's exit code, output and log; `resultats` null.
std::expected<OmbrelSortie, std::string> ombrel_verifier(std::string_view source,
                                                         const std::optional<std::string>& profil);

// "fmt <model>", which rewrites the model in place: the rewritten text. A non-zero exit fails
// with the tool's standard error, trimmed (maybe empty).
std::expected<std::string, std::string> ombrel_formater(std::string_view source);

// "explain <code>" in the temporary folder: the standard output when it holds more than white
// space, else the standard error; the exit code is not looked at.
std::expected<std::string, std::string> ombrel_expliquer(std::string_view code);

}  // namespace ordovan::ombrel
