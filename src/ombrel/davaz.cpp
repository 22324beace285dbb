#include "ombrel/davaz.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include <fmt/format.h>

#include "platform/files.h"

namespace ordovan::ombrel {

namespace {

constexpr const char* run_path = "/api/nexus/ombrel/run";

std::string transport_text(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection:
            return "connection refused or timed out";
        case httplib::Error::Read:
            return "no complete reply before the time limit";
        case httplib::Error::Write:
            return "the request could not be sent";
        default:
            return httplib::to_string(error);
    }
}

}  // namespace

std::expected<RunStep, std::string> run_on_davaz(const DavazEndpoint& endpoint,
                                                 const std::string& lowered_model) {
    if (auto ours = endpoint.guard ? endpoint.guard() : std::expected<void, std::string>{}; !ours) {
        return std::unexpected("Davaz est injoignable : " + ours.error());
    }
    httplib::Client client(endpoint.host, endpoint.port);
    // The client bounds each phase by itself; the watch below ends the whole request at the
    // deadline, however slowly the reply trickles in.
    client.set_connection_timeout(endpoint.time_limit);
    client.set_read_timeout(endpoint.time_limit);
    client.set_write_timeout(endpoint.time_limit);
    std::atomic<bool> overdue = false;
    httplib::Result reply = [&] {
        std::mutex lock;
        std::condition_variable_any woken;  // only by the stop request
        std::jthread deadline_watch([&](std::stop_token request_over) {
            std::unique_lock guard(lock);
            woken.wait_for(guard, request_over, endpoint.time_limit, [] { return false; });
            if (!request_over.stop_requested()) {
                overdue = true;
                client.stop();
            }
        });
        return client.Post(run_path, lowered_model, "application/json");
    }();
    if (!reply) {
        const std::string reason =
            overdue ? "no complete reply before the time limit" : transport_text(reply.error());
        return std::unexpected(fmt::format(
            "Davaz est injoignable : error sending request for url (http://{}:{}{}): {}",
            endpoint.host, endpoint.port, run_path, reason));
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
