// Runs a lowered model: checks its shape and gives back the value of each assignment.
#include "ombrel_run.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <fmt/format.h>

namespace ordovan::demo {

namespace {

bool is_json_media_type(std::string_view content_type) {
    const std::string_view media_type = content_type.substr(0, content_type.find(';'));
    constexpr std::string_view json = "application/json";
    return std::ranges::equal(media_type, json, [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

JsonReply evaluate(const nlohmann::json& model, int status) {
    if (!model.is_object()) return error_reply(422, "the model must be a JSON object");
    nlohmann::json results = nlohmann::json::object();
    const auto assignments = model.find("assignments");
    if (assignments != model.end()) {
        if (!assignments->is_object())
            return error_reply(422, "\"assignments\" must be an object of name -> number");
        for (const auto& [name, value] : assignments->items()) {
            if (!value.is_number())
                return error_reply(422, fmt::format("assignment \"{}\" is not a number", name));
            results[name] = value;
        }
    }
    return {status, {{"status", "ok"}, {"results", std::move(results)}}};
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
    const auto model = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (model.is_discarded()) return error_reply(422, "the body is not valid JSON");
    return evaluate(model, status);
}

}  // namespace ordovan::demo
