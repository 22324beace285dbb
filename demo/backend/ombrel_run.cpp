// Runs a lowered model with the same evaluator as the demo tool's own engine.
#include "ombrel_run.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "lowered_model.h"

namespace ordovan::demo {

namespace {

bool is_json_media_type(std::string_view content_type) {
    const std::string_view media_type = content_type.substr(0, content_type.find(';'));
    constexpr std::string_view json = "application/json";
    return std::ranges::equal(media_type, json, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

JsonReply run_ombrel(std::string_view content_type, std::string_view body,
                     std::optional<int> forced_status) {
    const int status = forced_status.value_or(200);
    if (status < 200 || status > 299) {
        return {status, {{"status", "error"}, {"error", "the ombrel service is unavailable"}}};
    }
    if (!is_json_media_type(content_type))
        return error_reply(415, "the model must be sent as application/json");
    const auto model = nlohmann::ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (model.is_discarded()) return error_reply(422, "the body is not valid JSON");
    // An evaluation error keeps the partial results in the answer, as the tool's results file.
    const ombrel::RunOutcome outcome = ombrel::run_lowered_model(model);
    return {outcome.failure ? 422 : status, ombrel::results_document(outcome)};
}

}  // namespace ordovan::demo
