// The TCP sockets a port check names, asked of the kernel's socket-diagnostics netlink interface:
// the listeners of one port (the kernel filters them by port, and lists no connection at all),
// or the one socket of a connection (looked up in the kernel's hash table, not walked).
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/posix/tcp_sockets.h"
#include "platform/posix/unique_fd.h"

namespace ordovan::platform::posix {

namespace {

std::string failure(std::string_view what, int error) {
    return std::string(what) + ": " + std::generic_category().message(error);
}

// The reply to one request, read whole. A request that names one socket nobody holds is answered
// by no socket.
class DiagnosticsChannel {
public:
    static std::expected<DiagnosticsChannel, std::string> open() {
        UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
        if (!fd) return std::unexpected(failure("socket diagnostics unavailable", errno));
        // The kernel answers at once; a system that takes the request and never answers is
        // given up on.
        const timeval bound{.tv_sec = 1, .tv_usec = 0};
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound) != 0) {
            return std::unexpected(failure("socket diagnostics unavailable", errno));
        }
        return DiagnosticsChannel(std::move(fd));
    }

    std::expected<void, std::string> ask(const inet_diag_req_v2& body, bool dump,
                                         std::vector<TcpSocket>& sockets) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 body;
        } request{};
        request.header.nlmsg_len = sizeof request;
        request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        request.header.nlmsg_flags =
            static_cast<std::uint16_t>(NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0));
        request.header.nlmsg_seq = ++sequence_;
        request.body = body;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_.get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                     sizeof kernel) < 0) {
            return std::unexpected(failure("socket diagnostics refused", errno));
        }
        for (;;) {
            const ssize_t got = ::recv(fd_.get(), buffer_.data(), buffer_.size(), MSG_TRUNC);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return std::unexpected(failure("socket diagnostics unanswered", errno));
            if (static_cast<std::size_t>(got) > buffer_.size()) {
                return std::unexpected(std::string("socket diagnostics: reply cut"));
            }
            auto length = static_cast<unsigned int>(got);
            for (auto* message = reinterpret_cast<nlmsghdr*>(buffer_.data());
                 NLMSG_OK(message, length); message = NLMSG_NEXT(message, length)) {
                if (message->nlmsg_seq != sequence_) continue;
                if (message->nlmsg_type == NLMSG_DONE) return {};
                if (message->nlmsg_type == NLMSG_ERROR) {
                    const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                    if (!dump && error->error == -ENOENT) return {};
                    return std::unexpected(failure("socket diagnostics refused", -error->error));
                }
                if (message->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
                    message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                    continue;
                }
                sockets.push_back(
                    socket_of(*static_cast<const inet_diag_msg*>(NLMSG_DATA(message))));
                // One socket asked for, one message given, and no end of dump after it.
                if (!dump) return {};
            }
        }
    }

private:
    explicit DiagnosticsChannel(UniqueFd fd) : fd_(std::move(fd)), buffer_(32 * 1024) {}

    static SocketEnd end_of(int family, const __be32* address, __be16 port) {
        SocketEnd end;
        if (family == AF_INET) {
            end.address = mapped_ipv4(reinterpret_cast<const unsigned char*>(address));
        } else {
            std::memcpy(end.address.data(), address, end.address.size());
        }
        end.port = ntohs(port);
        return end;
    }

    static TcpSocket socket_of(const inet_diag_msg& message) {
        const inet_diag_sockid& id = message.id;
        return {end_of(message.idiag_family, id.idiag_src, id.idiag_sport),
                end_of(message.idiag_family, id.idiag_dst, id.idiag_dport),
                message.idiag_state == TCP_LISTEN, message.idiag_inode};
    }

    UniqueFd fd_;
    // The kernel makes each part of a dump at most 32 KiB long.
    std::vector<char> buffer_;
    std::uint32_t sequence_ = 0;
};

inet_diag_req_v2 tcp_request(int family, std::uint32_t states) {
    inet_diag_req_v2 request{};
    request.sdiag_family = static_cast<std::uint8_t>(family);
    request.sdiag_protocol = IPPROTO_TCP;
    request.idiag_states = states;
    request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return request;
}

bool is_ipv4_mapped(const Address16& address) {
    static constexpr unsigned char prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(address.data(), prefix, sizeof prefix) == 0;
}

// The address in the request's form: an IPv4 address in the first word.
void put_address(__be32* field, const Address16& address, int family) {
    if (family == AF_INET) {
        std::memcpy(field, address.data() + 12, 4);
    } else {
        std::memcpy(field, address.data(), address.size());
    }
}

}  // namespace

std::expected<std::vector<TcpSocket>, std::string> netlink_listening_sockets(int port) {
    auto channel = DiagnosticsChannel::open();
    if (!channel) return std::unexpected(channel.error());
    std::vector<TcpSocket> sockets;
    for (const int family : {AF_INET, AF_INET6}) {
        inet_diag_req_v2 request = tcp_request(family, 1U << TCP_LISTEN);
        request.id.idiag_sport = htons(static_cast<std::uint16_t>(port));
        if (auto asked = channel->ask(request, /*dump=*/true, sockets); !asked) {
            return std::unexpected(asked.error());
        }
    }
    return sockets;
}

std::expected<std::vector<TcpSocket>, std::string> netlink_connection_sockets(const TcpEnds& ends) {
    auto channel = DiagnosticsChannel::open();
    if (!channel) return std::unexpected(channel.error());
    // The kernel looks an IPv4 connection up in the table both families share, whichever family
    // its socket has.
    const int family = is_ipv4_mapped(ends.local.address) && is_ipv4_mapped(ends.remote.address)
                           ? AF_INET
                           : AF_INET6;
    inet_diag_req_v2 request = tcp_request(family, ~0U);
    put_address(request.id.idiag_src, ends.local.address, family);
    put_address(request.id.idiag_dst, ends.remote.address, family);
    request.id.idiag_sport = htons(static_cast<std::uint16_t>(ends.local.port));
    request.id.idiag_dport = htons(static_cast<std::uint16_t>(ends.remote.port));
    std::vector<TcpSocket> sockets;
    if (auto asked = channel->ask(request, /*dump=*/false, sockets); !asked) {
        return std::unexpected(asked.error());
    }
    return sockets;
}

}  // namespace ordovan::platform::posix
