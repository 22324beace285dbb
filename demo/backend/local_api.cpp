// Turns local API requests into LocalAccess calls and their results into JSON answers.
#include "local_api.h"

#include <httplib.h>

#include <expected>
#include <string_view>

#include "json_reply.h"
#include "token_check.h"
#include "url_text.h"

namespace ordovan::demo {

namespace {

// The closing slash is part of the match: the token check tests paths against this prefix, so a
// path such as "/api/localhost" stays outside it, while each route added in this file falls
// inside.
constexpr std::string_view local_prefix = "/api/local/";
constexpr std::string_view revoke_prefix = "/api/local/authorized-client/";

void send(httplib::Response& response, const JsonReply& reply) {
    response.status = reply.status;
    response.set_content(reply.body.dump(), "application/json");
}

struct AuthorizeRequest {
    std::string client_id;
    bool authorized = false;
    bool remember = false;
};

// Checks the fields one after another and returns the text of the first failure, which authorize
// sends back as a 400. Fields other than the three read here are ignored.
std::expected<AuthorizeRequest, std::string> parse_authorize(std::string_view body) {
    // With exceptions off, malformed JSON comes back as a discarded value instead of a throw, so
    // it has to be tested before the fields are looked up.
    const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object())
        return std::unexpected("the body must be a JSON object");
    const auto client_id = json.find("client_id");
    if (client_id == json.end() || !client_id->is_string() ||
        client_id->get_ref<const std::string&>().empty())
        return std::unexpected("\"client_id\" must be a non-empty string");
    const auto authorized = json.find("authorized");
    if (authorized == json.end() || !authorized->is_boolean())
        return std::unexpected("\"authorized\" must be true or false");
    const auto remember = json.find("remember");
    // A missing "remember" means false, but one that is present with another type, even null, is
    // refused.
    if (remember != json.end() && !remember->is_boolean())
        return std::unexpected("\"remember\" must be true or false");
    return AuthorizeRequest{client_id->get<std::string>(), authorized->get<bool>(),
                            remember != json.end() && remember->get<bool>()};
}

JsonReply authorize(LocalAccess& access, std::string_view body) {
    const auto request = parse_authorize(body);
    if (!request) return error_reply(400, request.error());
    const auto outcome = access.resolve(request->client_id, request->authorized, request->remember);
    if (outcome == ResolveOutcome::unknown_client)
        return error_reply(404, "no pending authorization for this client");
    // Echoes the decision, so a client that was turned down also gets a 200, with "authorized"
    // false.
    return {200, {{"authorized", request->authorized}}};
}

JsonReply set_access_mode(LocalAccess& access, std::string_view body) {
    const auto json = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    // json.end() stands for "no mode" when the body is not an object, so a body such as [1] and an
    // object without "mode" both end in the 400 below.
    const auto mode = json.is_object() ? json.find("mode") : json.end();
    if (json.is_discarded() || !json.is_object() || mode == json.end() || !mode->is_string()) {
        return {400, {{"success", false}, {"error", "the body must be {\"mode\": text}"}}};
    }
    if (!access.set_mode(mode->get<std::string>())) {
        return {
            400,
            {{"success", false}, {"error", "mode must be \"ask\", \"allow_all\" or \"deny_all\""}}};
    }
    return {200, {{"success", true}}};
}

// The id is read from the raw target: the server decodes the path before routing, which would
// make "a%2Fb" two segments.
JsonReply revoke(LocalAccess& access, std::string_view target) {
    // Without a '?', find gives npos and substr keeps the whole target. For
    // "/api/local/authorized-client/a%2Fb?x=1" the segment ends up as "a%2Fb" and the id as "a/b".
    std::string_view segment = target.substr(0, target.find('?'));
    // The route matched the decoded path, while this tests the raw one, so a target that spells
    // the fixed part with escapes, such as "authorized%2Dclient", reaches this point and gets a
    // 404.
    if (!segment.starts_with(revoke_prefix)) return error_reply(404, "not found");
    segment.remove_prefix(revoke_prefix.size());
    const auto client_id = percent_decode(segment);
    // The slash is looked for in the segment as sent, before decoding: an id holding "%2F" passes,
    // and a literal extra slash is refused.
    if (segment.empty() || segment.find('/') != std::string_view::npos || !client_id)
        return error_reply(404, "not found");
    // A well-formed id that is not authorised answers with "success" false, unlike the malformed
    // paths above, which answer with an error text.
    if (!access.revoke(*client_id)) return {404, {{"success", false}}};
    return {200, {{"success", true}}};
}

}  // namespace

// The handlers keep a reference to access, so it must outlive the server's use of them; the token
// is moved into the pre-routing handler, which owns it from then on.
void add_local_api_routes(httplib::Server& server, LocalAccess& access,
                          std::optional<std::string> token) {
    server.set_pre_routing_handler(
        [token = std::move(token)](const httplib::Request& request, httplib::Response& response) {
            // Unhandled lets routing go on as usual, while Handled ends the request with the
            // answer already written, so no route runs after the 401.
            if (!request.path.starts_with(local_prefix))
                return httplib::Server::HandlerResponse::Unhandled;
            if (carries_token(request, token)) return httplib::Server::HandlerResponse::Unhandled;
            send(response, error_reply(401, "unauthorized"));
            return httplib::Server::HandlerResponse::Handled;
        });
    server.Get("/api/local/pending-authorizations",
               [&access](const httplib::Request&, httplib::Response& response) {
                   send(response, {200, access.pending_json()});
               });
    server.Post("/api/local/authorize-client",
                [&access](const httplib::Request& request, httplib::Response& response) {
                    send(response, authorize(access, request.body));
                });
    server.Get("/api/local/api-access-config",
               [&access](const httplib::Request&, httplib::Response& response) {
                   send(response, {200, access.config_json()});
               });
    server.Post("/api/local/api-access-config",
                [&access](const httplib::Request& request, httplib::Response& response) {
                    send(response, set_access_mode(access, request.body));
                });
    // The pattern needs at least one character after the slash and also matches further slashes,
    // since an id sent as "a%2Fb" is already "a/b" when routes are matched; revoke then decides
    // from the raw target.
    server.Delete("/api/local/authorized-client/.+",
                  [&access](const httplib::Request& request, httplib::Response& response) {
                      send(response, revoke(access, request.target));
                  });
}

}  // namespace ordovan::demo
