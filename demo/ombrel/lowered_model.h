// The lowered form of a demo OMBREL model and its evaluation, shared by the tool's own engine
// and the demo backend's run endpoint, so both engines give the same results.
//
//   {"format": "ombrel-ir", "version": 1, "profile": "core",
//    "statements": [{"name": "a", "line": 1, "code": [2]},
//                   {"name": "b", "line": 2, "code": ["a", 3, "*"]}]}
//
// Each statement's code is in postfix order: a number is pushed, a name pushes the value of an
// earlier statement, "+", "-", "*", "/", "^" pop two values, "neg" pops one.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace ordovan::demo::ombrel {

inline constexpr const char* lowered_format = "ombrel-ir";
inline constexpr int lowered_version = 1;

struct RunFailure {
    bool malformed;    // the model itself is not a valid lowered model
    std::string text;  // "MR010 : ..." for an evaluation error, a description otherwise
};

struct RunOutcome {
    // Name -> value of every statement evaluated, in statement order.
    nlohmann::ordered_json results = nlohmann::ordered_json::object();
    std::optional<RunFailure> failure;  // evaluation stops at the first one
};

RunOutcome run_lowered_model(const nlohmann::ordered_json& model);

// The results document both engines answer: {"status": "ok", "results": {...}}, or
// {"status": "error", "error": "...", "results": {what was computed before the error}}.
nlohmann::ordered_json results_document(const RunOutcome& outcome);

}  // namespace ordovan::demo::ombrel
