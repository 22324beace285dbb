// The records the tool commands answer the page with, and their JSON, keys in fixed order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace ordovan::ombrel {

// Where the tool is and which version it reports.
struct OmbrelInfo {
    bool present = false;
    std::optional<std::string> chemin;
    std::optional<std::string> origine;
    std::optional<std::string> version;

    bool operator==(const OmbrelInfo&) const = default;
};

// The outcome of a check or a run: a non-zero code is still an answer, not a failure.
struct OmbrelSortie {
    std::int32_t code = 0;
    std::string sortie;   // standard output
    std::string journal;  // standard error and the shell's own lines
    std::optional<std::string> resultats;

    bool operator==(const OmbrelSortie&) const = default;
};

// The reference databases of the tool and the folder they are in.
struct OmbrelBases {
    std::optional<std::string> dossier;
    std::vector<std::string> bases;

    bool operator==(const OmbrelBases&) const = default;
};

platform::Json to_json(const OmbrelInfo& info);
platform::Json to_json(const OmbrelSortie& sortie);
platform::Json to_json(const OmbrelBases& bases);

}  // namespace ordovan::ombrel
