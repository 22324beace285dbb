#include "ombrel/davaz.h"

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/http_client.h"

namespace ordovan::ombrel {

namespace {

constexpr const char* run_path = "/api/nexus/ombrel/run";

}  // namespace

std::expected<RunStep, std::string> run_on_davaz(const DavazEndpoint& endpoint,
                                                 const std::string& lowered_model) {
    if (endpoint.checks.before_connecting) {
        if (auto up = endpoint.checks.before_connecting(); !up) {
            return std::unexpected("Davaz est injoignable : " + up.error());
        }
    }
    const auto limit = endpoint.time_limit;
    const platform::HttpRequest request{
        .host = endpoint.host,
        .port = endpoint.port,
        .method = "POST",
        .path = run_path,
        .body = lowered_model,
        .content_type = "application/json",
        .limits = {limit, limit, limit, limit},
        .check_peer = endpoint.checks.connected,
    };
    const auto reply = platform::send_http_request(request);
    if (!reply) {
        return std::unexpected("Davaz est injoignable : " +
                               platform::failure_text(request, reply.error()));
    }
    const bool readable = platform::is_valid_utf8(reply->body);
    if (reply->status < 400) {
        if (!readable) {
            return std::unexpected(
                "Réponse de Davaz illisible : stream did not contain valid UTF-8");
        }
        return RunStep{0, "", "", reply->body};
    }
    const std::string body = readable ? reply->body : std::string();
    return RunStep{reply->status < 500 ? 1 : 3, "",
                   fmt::format("Davaz a répondu {} :\n{}", reply->status, body), std::nullopt};
}

}  // namespace ordovan::ombrel
