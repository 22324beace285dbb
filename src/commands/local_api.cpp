#include "commands/local_api.h"

#include <optional>

#include <fmt/format.h>

#include "platform/http_client.h"
#include "platform/percent_encoding.h"

namespace ordovan::commands {

namespace {

using platform::Json;
using std::chrono::seconds;

struct Request {
    std::string method;
    std::string path;
    std::optional<Json> body;
};

struct TimeLimits {
    std::chrono::milliseconds connect{30000};
    // For each read, and once more for the whole reply.
    std::chrono::milliseconds read;
    std::chrono::milliseconds write;
};

// Why a request gave no JSON: the backend could not be asked, or what it said was unusable.
struct RelayError {
    // True lets get_pending_authorizations fall back to an empty list; false makes it report the
    // text.
    bool unanswered;  // transport failure, time-out or an error status
    std::string text;
};

// An empty phrase means the code has no entry here, and status_text then prints the number alone.
std::string_view reason_phrase(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 409:
            return "Conflict";
        case 422:
            return "Unprocessable Entity";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "";
    }
}

// send() calls this only for 400 and up, so whatever is below 500 is a client error: 404 gives
// "HTTP status client error (404 Not Found)", 418 gives "HTTP status client error (418)".
std::string status_text(int status) {
    const char* kind = status >= 500 ? "server error" : "client error";
    const std::string_view reason = reason_phrase(status);
    return reason.empty() ? fmt::format("HTTP status {} ({})", kind, status)
                          : fmt::format("HTTP status {} ({} {})", kind, status, reason);
}

// Sends the request; the body's JSON, or the client's or reader's error text. The reply is
// read within the read limit and up to max_relay_reply_size bytes.
std::expected<Json, RelayError> send(const LocalApi& api, const Request& request,
                                     const TimeLimits& limits) {
    if (api.checks.before_connecting) {
        if (auto up = api.checks.before_connecting(); !up) {
            return std::unexpected(RelayError{false, std::move(up.error())});
        }
    }
    platform::HttpRequest sent{
        .host = api.host,
        .port = api.port,
        .method = request.method,
        .path = request.path,
        .headers = {{"X-Ordovan-Token", api.token}},
        .limits = {limits.connect, limits.read, limits.write, limits.connect + limits.read},
        .max_body_size = max_relay_reply_size,
        .check_peer = api.checks.connected,
    };
    if (request.body) {
        sent.body = request.body->dump();
        sent.content_type = "application/json";
    }
    const auto reply = platform::send_http_request(sent);
    if (!reply && reply.error().kind == platform::HttpFailure::Kind::peer_refused) {
        return std::unexpected(RelayError{false, reply.error().refusal});
    }
    const int answered_status = reply ? reply->status : reply.error().status.value_or(0);
    if (answered_status >= 400) {
        return std::unexpected(
            RelayError{true, fmt::format("{} for url ({})", status_text(answered_status),
                                         platform::request_url(sent))});
    }
    if (!reply) {
        // Headers with a success status but no whole body: an unreadable reply, not a silent
        // backend.
        const bool unreadable = reply.error().status.has_value();
        return std::unexpected(
            RelayError{!unreadable, platform::failure_text(sent, reply.error())});
    }
    auto json = platform::parse_json_strict(reply->body);
    if (!json) return std::unexpected(RelayError{false, json.error()});
    return std::move(*json);
}

// reply_time_limit serves for both reading and writing; connecting keeps its fixed 30 s.
TimeLimits relay_limits(const LocalApi& api) {
    return {seconds(30), api.reply_time_limit, api.reply_time_limit};
}

std::expected<Json, std::string> text_error(std::expected<Json, RelayError> reply) {
    if (!reply) return std::unexpected(std::move(reply.error().text));
    return std::move(*reply);
}

// Only a JSON boolean counts; anything else reads as false.
bool boolean_member(const Json& reply, std::string_view name) {
    if (!reply.is_object()) return false;
    const auto member = reply.find(name);
    return member != reply.end() && member->is_boolean() && member->get<bool>();
}

// A reply without the member, or with "true" as a string, gives false and not an error; only a
// failed request is an error.
std::expected<bool, std::string> boolean_of(std::expected<Json, RelayError> reply,
                                            std::string_view name) {
    if (!reply) return std::unexpected(std::move(reply.error().text));
    return boolean_member(*reply, name);
}

}  // namespace

std::expected<Json, std::string> get_pending_authorizations(const LocalApi& api) {
    const TimeLimits bounded{seconds(2), seconds(3), seconds(2)};
    auto reply = send(api, {"GET", "/api/local/pending-authorizations", {}}, bounded);
    // The page shows an empty list when the backend cannot say; a reply it cannot read is
    // still an error.
    if (reply || !reply.error().unanswered) return text_error(std::move(reply));
    Json empty = Json::object();
    empty["pending"] = Json::array();
    return empty;
}

std::expected<bool, std::string> resolve_authorization(const LocalApi& api,
                                                       std::string_view client_id, bool authorized,
                                                       bool remember) {
    Json body = Json::object();
    body["client_id"] = std::string(client_id);
    body["authorized"] = authorized;
    body["remember"] = remember;
    // The result is the reply's "authorized" member, not the argument of that name.
    return boolean_of(send(api, {"POST", "/api/local/authorize-client", body}, relay_limits(api)),
                      "authorized");
}

std::expected<Json, std::string> get_api_access_config(const LocalApi& api) {
    return text_error(send(api, {"GET", "/api/local/api-access-config", {}}, relay_limits(api)));
}

std::expected<bool, std::string> set_api_access_mode(const LocalApi& api, std::string_view mode) {
    Json body = Json::object();
    body["mode"] = std::string(mode);
    return boolean_of(send(api, {"POST", "/api/local/api-access-config", body}, relay_limits(api)),
                      "success");
}

std::expected<bool, std::string> revoke_api_client(const LocalApi& api,
                                                   std::string_view client_id) {
    // The id is part of the path here, so it is encoded to keep its characters from being read as
    // path or query syntax.
    const std::string path = "/api/local/authorized-client/" + platform::percent_encoded(client_id);
    return boolean_of(send(api, {"DELETE", path, {}}, relay_limits(api)), "success");
}

}  // namespace ordovan::commands
