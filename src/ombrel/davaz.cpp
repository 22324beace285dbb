#include "ombrel/davaz.h"

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/http_client.h"

namespace ordovan::ombrel {

namespace {

constexpr const char* run_path = "/api/nexus/ombrel/run";

std::string failure_text(platform::HttpFailure::Kind kind) {
    using Kind = platform::HttpFailure::Kind;
    switch (kind) {
        case Kind::no_connection:
            return "connection refused or timed out";
        case Kind::send_failed:
            return "the request could not be sent";
        case Kind::timed_out:
            return "no complete reply before the time limit";
        case Kind::read_failed:
        case Kind::too_large:
        case Kind::peer_refused:
            return "the reply was cut short";
    }
    return "the reply was cut short";
}

}  // namespace

std::expected<RunStep, std::string> run_on_davaz(const DavazEndpoint& endpoint,
                                                 const std::string& lowered_model) {
    if (endpoint.checks.before_connecting) {
        if (auto up = endpoint.checks.before_connecting(); !up) {
            return std::unexpected("Davaz est injoignable : " + up.error());
        }
    }
    const auto limit = endpoint.time_limit;
    const auto reply = platform::send_http_request({
        .host = endpoint.host,
        .port = endpoint.port,
        .method = "POST",
        .path = run_path,
        .body = lowered_model,
        .content_type = "application/json",
        .limits = {limit, limit, limit, limit},
        .check_peer = endpoint.checks.connected,
    });
    if (!reply && reply.error().kind == platform::HttpFailure::Kind::peer_refused) {
        return std::unexpected("Davaz est injoignable : " + reply.error().refusal);
    }
    if (!reply) {
        return std::unexpected(fmt::format(
            "Davaz est injoignable : error sending request for url (http://{}:{}{}): {}",
            endpoint.host, endpoint.port, run_path, failure_text(reply.error().kind)));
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
