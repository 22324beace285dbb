// The demo tool's diagnostic codes: one table for the messages and for "explain".
#pragma once

#include <string_view>

namespace ordovan::demo::ombrel {

struct DiagnosticCode {
    std::string_view code;         // "MR001"
    std::string_view title;        // the short message of a diagnostic line
    std::string_view explanation;  // what "explain" prints
};

// Nothing for a code the tool does not know.
const DiagnosticCode* find_diagnostic_code(std::string_view code);

// The codes this file names, so callers do not spell them.
inline constexpr std::string_view unknown_name = "MR001";
inline constexpr std::string_view syntax_error = "MR002";
inline constexpr std::string_view duplicate_name = "MR003";
inline constexpr std::string_view outside_profile = "MR005";
inline constexpr std::string_view division_by_zero = "MR010";
inline constexpr std::string_view not_finite = "MR012";

}  // namespace ordovan::demo::ombrel
