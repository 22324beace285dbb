#ifdef _WIN32
#include "platform/http_client.h"

#include <windows.h>
#include <winhttp.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>

#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

struct InternetCloser {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

std::unexpected<HttpFailure> failure(HttpFailure::Kind kind, std::optional<int> status = {}) {
    return std::unexpected(HttpFailure{kind, status, {}});
}

std::pair<std::string, int> numeric_address(const SOCKADDR_STORAGE& address) {
    wchar_t text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        InetNtopW(AF_INET6, &v6.sin6_addr, text, INET6_ADDRSTRLEN);
        return {win32::to_utf8(text), ntohs(v6.sin6_port)};
    }
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    InetNtopW(AF_INET, &v4.sin_addr, text, INET6_ADDRSTRLEN);
    return {win32::to_utf8(text), ntohs(v4.sin_port)};
}

// The peer check, run by WinHTTP once connected and before it sends the request. A refusal
// closes the request handle, which cancels the send.
struct PeerWatch {
    const PeerCheck* check;
    std::optional<std::string> refusal;
};

void CALLBACK before_sending(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST) return;
    auto& watch = *reinterpret_cast<PeerWatch*>(context);
    WINHTTP_CONNECTION_INFO info{};
    info.cbSize = sizeof info;
    DWORD size = sizeof info;
    std::expected<void, std::string> allowed =
        std::unexpected(std::string("the connection's ends could not be read"));
    if (WinHttpQueryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &info, &size)) {
        auto [local_address, local_port] = numeric_address(info.LocalAddress);
        auto [remote_address, remote_port] = numeric_address(info.RemoteAddress);
        allowed = (*watch.check)(ConnectionEnds{std::move(local_address), local_port,
                                                std::move(remote_address), remote_port});
    }
    if (allowed) return;
    watch.refusal = std::move(allowed.error());
    WinHttpCloseHandle(request);
}

// What went wrong in a call that sends, or that waits for the reply's headers or body.
HttpFailure::Kind sending_failure(DWORD error) {
    switch (error) {
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        case ERROR_WINHTTP_TIMEOUT:  // while sending, the connection itself timed out
            return HttpFailure::Kind::no_connection;
        default:
            return HttpFailure::Kind::send_failed;
    }
}

// Wine passes the socket's own time-out through where Windows says ERROR_WINHTTP_TIMEOUT.
HttpFailure::Kind reading_failure(DWORD error) {
    return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT ? HttpFailure::Kind::timed_out
                                                                   : HttpFailure::Kind::read_failed;
}

int as_timeout(milliseconds limit) {
    return static_cast<int>(std::clamp<milliseconds::rep>(limit.count(), 1, INT_MAX));
}

// The time left of the total limit, or `phase` when that is shorter or there is no total.
class Budget {
public:
    explicit Budget(const HttpLimits& limits)
        : deadline_(limits.total ? std::optional(Clock::now() + *limits.total) : std::nullopt) {}

    milliseconds bound(milliseconds phase) const {
        if (!deadline_) return phase;
        const auto left = std::chrono::duration_cast<milliseconds>(*deadline_ - Clock::now());
        return std::clamp(left, milliseconds(1), phase);
    }

    bool spent() const { return deadline_ && Clock::now() >= *deadline_; }

private:
    std::optional<Clock::time_point> deadline_;
};

// Each phase's limit, shortened to what is left of the total. The wait for the reply's headers
// has a limit of its own, apart from the one for each read of the body.
bool set_timeouts(HINTERNET handle, const HttpLimits& limits, const Budget& budget) {
    const int connect = as_timeout(budget.bound(limits.connect));
    DWORD read = static_cast<DWORD>(as_timeout(budget.bound(limits.read)));
    return WinHttpSetTimeouts(handle, connect, connect, as_timeout(budget.bound(limits.write)),
                              static_cast<int>(read)) &&
           WinHttpSetOption(handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &read, sizeof read);
}

std::optional<DWORD> number_header(HINTERNET request, DWORD query) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (!WinHttpQueryHeaders(request, query | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    return value;
}

std::wstring header_lines(const HttpRequest& request) {
    std::wstring lines;
    for (const auto& [name, value] : request.headers) {
        lines += win32::to_wide(name) + L": " + win32::to_wide(value) + L"\r\n";
    }
    if (!request.content_type.empty()) {
        lines += L"Content-Type: " + win32::to_wide(request.content_type) + L"\r\n";
    }
    return lines;
}

}  // namespace

std::expected<HttpReply, HttpFailure> send_http_request(const HttpRequest& request) {
    const Budget budget(request.limits);
    const InternetHandle session(WinHttpOpen(L"Ordovan", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) return failure(HttpFailure::Kind::no_connection);
    const InternetHandle connection(WinHttpConnect(session.get(),
                                                   win32::to_wide(request.host).c_str(),
                                                   static_cast<INTERNET_PORT>(request.port), 0));
    if (!connection) return failure(HttpFailure::Kind::no_connection);
    InternetHandle sent(WinHttpOpenRequest(connection.get(), win32::to_wide(request.method).c_str(),
                                           win32::to_wide(request.path).c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, 0));
    if (!sent) return failure(HttpFailure::Kind::send_failed);
    DWORD no_keep_alive = WINHTTP_DISABLE_KEEP_ALIVE;
    WinHttpSetOption(sent.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_keep_alive,
                     sizeof(no_keep_alive));

    PeerWatch watch{&request.check_peer, std::nullopt};
    if (request.check_peer &&
        WinHttpSetStatusCallback(sent.get(), before_sending, WINHTTP_CALLBACK_FLAG_SEND_REQUEST,
                                 0) == WINHTTP_INVALID_STATUS_CALLBACK) {
        return failure(HttpFailure::Kind::send_failed);
    }

    const std::wstring headers = header_lines(request);
    const auto body_size = static_cast<DWORD>(request.body.size());
    if (!set_timeouts(sent.get(), request.limits, budget) ||
        !WinHttpSendRequest(sent.get(),
                            headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            static_cast<DWORD>(-1), const_cast<char*>(request.body.data()),
                            body_size, body_size, reinterpret_cast<DWORD_PTR>(&watch))) {
        const DWORD error = GetLastError();
        if (watch.refusal) {
            (void)sent.release();  // closed by the refusal
            return std::unexpected(HttpFailure{HttpFailure::Kind::peer_refused, std::nullopt,
                                               std::move(*watch.refusal)});
        }
        return failure(sending_failure(error));
    }
    if (!set_timeouts(sent.get(), request.limits, budget) ||
        !WinHttpReceiveResponse(sent.get(), nullptr)) {
        return failure(reading_failure(GetLastError()));
    }
    const auto status = number_header(sent.get(), WINHTTP_QUERY_STATUS_CODE);
    if (!status) return failure(HttpFailure::Kind::read_failed);

    HttpReply reply{static_cast<int>(*status), {}};
    std::array<char, 16 * 1024> chunk{};
    for (;;) {
        if (budget.spent()) return failure(HttpFailure::Kind::timed_out, reply.status);
        DWORD read = 0;
        if (!set_timeouts(sent.get(), request.limits, budget) ||
            !WinHttpReadData(sent.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read)) {
            return failure(reading_failure(GetLastError()), reply.status);
        }
        if (read == 0) break;
        if (read > request.max_body_size - reply.body.size()) {
            return failure(HttpFailure::Kind::too_large, reply.status);
        }
        reply.body.append(chunk.data(), read);
    }
    // A connection closed early may end the body without an error: the announced length tells.
    const auto announced = number_header(sent.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    if (announced && *announced != reply.body.size()) {
        return failure(HttpFailure::Kind::read_failed, reply.status);
    }
    return reply;
}

}  // namespace ordovan::platform
#endif
