// Port holders and process trees through the kernel: the TCP sockets of the process's network
// namespace (platform/posix/tcp_sockets.h), and each process's open descriptors and parent in
// /proc.
#include "platform/port_listeners.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/files.h"
#include "platform/posix/tcp_sockets.h"

namespace ordovan::platform {

namespace fs = std::filesystem;
using posix::Address16;
using posix::mapped_ipv4;
using posix::SocketSource;
using posix::TcpSocket;

namespace {

// 127.0.0.1, ::1, and the wildcard addresses of both families.
bool takes_loopback(const Address16& address) {
    static constexpr unsigned char ipv4_loopback[4] = {127, 0, 0, 1};
    static constexpr unsigned char ipv4_any[4] = {};
    static const Address16 takers[] = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                                       {},
                                       mapped_ipv4(ipv4_loopback),
                                       mapped_ipv4(ipv4_any)};
    return std::ranges::find(takers, address) != std::end(takers);
}

// Connections to 127.0.0.1 or ::1 on `port` reach listeners bound there, to a wildcard address,
// or (IPv6 sockets) to the IPv4-mapped forms of both.
bool listens_for_loopback(const TcpSocket& socket, int port) {
    return socket.listening && socket.local.port == port && takes_loopback(socket.local.address);
}

std::optional<Address16> numeric_address(const std::string& text) {
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return mapped_ipv4(reinterpret_cast<const unsigned char*>(&v4));
    }
    Address16 v6{};
    if (::inet_pton(AF_INET6, text.c_str(), v6.data()) == 1) return v6;
    return std::nullopt;
}

std::optional<ProcessId> process_id_of(const fs::path& proc_entry) {
    const std::string name = proc_entry.filename().string();
    ProcessId id = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return id;
}

std::string program_name(const fs::path& proc_entry) {
    std::string name = read_file_bytes(proc_entry / "comm").value_or("");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// Calls `visit` for every process whose folder in /proc can be read.
template <typename Visit>
void for_each_process(Visit&& visit) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        if (const auto id = process_id_of(entry.path())) visit(*id, entry.path());
    }
}

// The processes that hold a descriptor of each socket; a socket whose holder cannot be seen
// (another user's) gives one holder without id.
std::vector<PortHolder> holders_of_sockets(const std::vector<TcpSocket>& sockets) {
    static const Address16 ipv6_loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::map<std::string, std::vector<PortHolder>> holders_of;
    std::map<std::string, bool> only_ipv6_loopback;
    for (const TcpSocket& socket : sockets) {
        const std::string inode = std::to_string(socket.inode);
        holders_of[inode];
        only_ipv6_loopback[inode] = socket.local.address == ipv6_loopback;
    }
    for_each_process([&](ProcessId id, const fs::path& proc) {
        std::error_code error;
        // Descriptors of other users' processes cannot be listed: their sockets stay unowned.
        for (const auto& fd : fs::directory_iterator(proc / "fd", error)) {
            std::error_code unreadable;
            const std::string target = fs::read_symlink(fd.path(), unreadable).string();
            if (!target.starts_with("socket:[")) continue;
            const auto found = holders_of.find(target.substr(8, target.size() - 9));
            if (found == holders_of.end()) continue;
            // One entry per process and socket, however many descriptors it holds.
            std::vector<PortHolder>& owners = found->second;
            if (std::ranges::none_of(owners, [&](const PortHolder& h) { return h.id == id; })) {
                owners.push_back({id, program_name(proc), only_ipv6_loopback[found->first]});
            }
        }
    });
    std::vector<PortHolder> holders;
    for (auto& [inode, owners] : holders_of) {
        if (owners.empty()) owners.push_back({.only_ipv6_loopback = only_ipv6_loopback[inode]});
        holders.insert(holders.end(), owners.begin(), owners.end());
    }
    return holders;
}

// The holders of the sockets that `wanted` picks among those the source gave.
std::expected<std::vector<PortHolder>, std::string> holders_of_picked(
    std::expected<std::vector<TcpSocket>, std::string> sockets,
    const std::function<bool(const TcpSocket&)>& wanted) {
    if (!sockets) return std::unexpected(sockets.error());
    std::erase_if(*sockets, [&](const TcpSocket& socket) { return !wanted(socket); });
    if (sockets->empty()) return std::vector<PortHolder>{};
    return holders_of_sockets(*sockets);
}

}  // namespace

namespace posix {

Address16 mapped_ipv4(const unsigned char* four_bytes) {
    Address16 mapped{};
    mapped[10] = 0xFF;
    mapped[11] = 0xFF;
    std::memcpy(mapped.data() + 12, four_bytes, 4);
    return mapped;
}

std::expected<std::vector<PortHolder>, std::string> loopback_port_holders(int port,
                                                                          SocketSource source) {
    return holders_of_picked(
        source == SocketSource::netlink ? netlink_listening_sockets(port) : proc_table_sockets(),
        [port](const TcpSocket& socket) { return listens_for_loopback(socket, port); });
}

std::expected<std::vector<PortHolder>, std::string> connection_server_holders(
    const ConnectionEnds& ends, SocketSource source) {
    const auto server = numeric_address(ends.remote_address);
    const auto client = numeric_address(ends.local_address);
    if (!server || !client) {
        return std::unexpected("not a numeric address: " + ends.remote_address + " or " +
                               ends.local_address);
    }
    // The server end of the connection: its local end is the client's remote one.
    const TcpEnds server_end{{*server, ends.remote_port}, {*client, ends.local_port}};
    return holders_of_picked(
        source == SocketSource::netlink ? netlink_connection_sockets(server_end)
                                        : proc_table_sockets(),
        [&](const TcpSocket& socket) {
            // A connection still waiting in the listener's queue has no socket of its own yet.
            return !socket.listening && socket.inode != 0 && socket.local == server_end.local &&
                   socket.remote == server_end.remote;
        });
}

}  // namespace posix

// Netlink where the system offers it; the tables where it is refused (an older kernel, a
// sandbox), which say the same at a higher cost.
std::expected<std::vector<PortHolder>, std::string> loopback_port_holders(int port) {
    auto holders = posix::loopback_port_holders(port, SocketSource::netlink);
    if (holders) return holders;
    return posix::loopback_port_holders(port, SocketSource::proc_tables);
}

std::expected<std::vector<PortHolder>, std::string> connection_server_holders(
    const ConnectionEnds& ends) {
    auto holders = posix::connection_server_holders(ends, SocketSource::netlink);
    if (holders) return holders;
    return posix::connection_server_holders(ends, SocketSource::proc_tables);
}

std::vector<ProcessId> process_tree(ProcessId root) {
    // Only the parent links: a process group may be joined by any process of the user's session,
    // so membership says nothing about who started whom.
    std::map<ProcessId, ProcessId> parents;
    for_each_process([&](ProcessId id, const fs::path& proc) {
        // "pid (name) state ppid ...": the name may hold anything up to the last ')'.
        const std::string stat = read_file_bytes(proc / "stat").value_or("");
        const auto close = stat.rfind(')');
        if (close == std::string::npos) return;
        std::istringstream fields(stat.substr(close + 1));
        std::string state;
        ProcessId parent = 0;
        if (fields >> state >> parent) parents[id] = parent;
    });
    std::vector<ProcessId> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next) {
        for (const auto& [id, parent] : parents) {
            if (parent == tree[next] && std::ranges::find(tree, id) == tree.end()) {
                tree.push_back(id);
            }
        }
    }
    return tree;
}

}  // namespace ordovan::platform
