// Sets up the demo backend's HTTP server and its own small routes (ready, shutdown, ombrel).
#include "server.h"

#include <fmt/format.h>

#include "json_reply.h"
#include "local_api.h"
#include "log.h"
#include "ombrel_run.h"
#include "pages.h"
#include "readiness.h"
#include "token_check.h"

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace ordovan::demo {

namespace {

constexpr const char* loopback = "127.0.0.1";

void send(httplib::Response& response, const JsonReply& reply) {
    response.status = reply.status;
    response.set_content(reply.body.dump(), "application/json");
}

// The header comes from the network: keep the log to one line of printable text.
std::string printable(std::string text) {
    constexpr std::size_t longest = 120;
    if (text.size() > longest) text.resize(longest);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return text.empty() ? "(unnamed)" : text;
}

// httplib's default asks for SO_REUSEPORT, which lets a second server share a port already in
// use; the backend must instead fail when its port is taken.
void set_exclusive(socket_t socket) {
#ifdef _WIN32
    BOOL yes = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes),
               sizeof(yes));
#else
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
}

}  // namespace

DemoServer::DemoServer(Settings settings)
    : settings_(std::move(settings)),
      access_(settings_.pending_clients ? LocalAccess::clients_named(*settings_.pending_clients)
                                        : LocalAccess::demo_clients()) {
    server_.set_socket_options([this](socket_t socket) {
        set_exclusive(socket);
        listening_socket_ = socket;
    });
    // A short keep-alive lets a stop end idle connections quickly.
    server_.set_keep_alive_timeout(1);
    server_.set_payload_max_length(1 << 20);
    add_routes();
}

std::expected<int, std::string> DemoServer::bind(int port) {
    const int bound = port == 0 ? server_.bind_to_any_port(loopback)
                                : (server_.bind_to_port(loopback, port) ? port : -1);
    if (bound <= 0) {
        return std::unexpected(fmt::format(
            "cannot listen on {}:{}: the port is already in use or not allowed", loopback, port));
    }
    widen_backlog();
    started_ = std::chrono::steady_clock::now();
    return bound;
}

// The library listens with a backlog of 5: a page opening a few more connections at once would
// see some of them dropped and retried a second later. Listening again only widens the queue.
void DemoServer::widen_backlog() {
#ifndef _WIN32
    if (listening_socket_ != INVALID_SOCKET) ::listen(listening_socket_, SOMAXCONN);
#endif
}

bool DemoServer::run() {
    return server_.listen_after_bind();
}

void DemoServer::add_routes() {
    add_ready_route();
    add_shutdown_route();
    add_ombrel_route();
    add_local_api_routes(server_, access_, settings_.token);
    add_page_routes(server_);
    add_error_handler();
}

void DemoServer::add_ready_route() {
    server_.Get("/api/ready", [this](const httplib::Request&, httplib::Response& response) {
        send(response, ready_reply(settings_.ready, std::chrono::steady_clock::now() - started_));
    });
}

void DemoServer::add_shutdown_route() {
    server_.Post(
        "/api/shutdown", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string source = printable(request.get_header_value("X-Ordovan-Source"));
            // Only the shell that started this backend knows the run's token; anyone else on
            // the machine could otherwise stop it and take its port.
            if (!carries_token(request, settings_.token)) {
                log_line(fmt::format("shutdown requested by {} refused: missing or wrong token",
                                     source));
                send(response, error_reply(403, "forbidden"));
                return;
            }
            send(response, {200, {{"stopping", true}}});
            if (settings_.ignore_shutdown) {
                log_line(fmt::format("shutdown requested by {} (ignored)", source));
                return;
            }
            log_line(fmt::format("shutdown requested by {}", source));
            // Only the listening socket closes here: this answer is still written, and the server
            // then waits for every request in progress before listen returns.
            server_.stop();
        });
}

void DemoServer::add_ombrel_route() {
    server_.Post("/api/nexus/ombrel/run",
                 [this](const httplib::Request& request, httplib::Response& response) {
                     send(response, run_ombrel(request.get_header_value("Content-Type"),
                                               request.body, settings_.ombrel_status));
                 });
}

// Fills only the answers no route wrote, such as an unknown path.
void DemoServer::add_error_handler() {
    const httplib::Server::HandlerWithResponse fill = [](const httplib::Request& request,
                                                         httplib::Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const std::string text = response.status == 404
                                     ? std::string("not found")
                                     : fmt::format("request failed (status {})", response.status);
        if (request.path.starts_with("/api/")) {
            send(response, error_reply(response.status, text));
        } else {
            response.set_content(fmt::format("<!doctype html><title>{0}</title><h1>{0}</h1>"
                                             "<p><a href=\"/\">Back to the demo</a></p>",
                                             text),
                                 "text/html; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    };
    server_.set_error_handler(fill);
}

}  // namespace ordovan::demo
