// Locating the PHREEQC geochemical program, which the shell never runs itself.
#pragma once

#include <optional>
#include <string>

namespace ordovan::ombrel {

// The first existing file of: `epingle` (when not blank, untrimmed; kept for this call only),
// PHREEQC_EXE, then the program folders' USGS\phreeqc.exe and phreeqc\bin\phreeqc.exe.
std::optional<std::string> phreeqc_chemin(const std::optional<std::string>& epingle);

}  // namespace ordovan::ombrel
