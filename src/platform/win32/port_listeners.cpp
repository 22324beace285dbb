#ifdef _WIN32
// Port holders from the TCP listener tables with owning process ids (IPv4 and IPv6), and
// process trees from a snapshot of the system's processes.
#include "platform/port_listeners.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>
#include <tlhelp32.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/process_links.h"
#include "platform/win32/process_snapshot.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace {

using win32::UniqueHandle;

// A table of TCP sockets of one address family (`which`: the listeners, or every connection),
// with their owners.
std::expected<std::vector<std::byte>, std::string> tcp_table(ULONG family, TCP_TABLE_CLASS which) {
    std::vector<std::byte> table;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the call that sizes it and the call that fills it.
    for (int tries = 0; tries < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++tries) {
        table.resize(size);
        result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, family,
                                     which, 0);
    }
    if (result != NO_ERROR) {
        return std::unexpected("GetExtendedTcpTable: error " + std::to_string(result));
    }
    return table;
}

// The port fields hold the port in network byte order in their low 16 bits.
int port_of(DWORD field) {
    return ntohs(static_cast<u_short>(field & 0xFFFF));
}

bool ipv4_takes_loopback(DWORD address) {
    const u_long host = ntohl(address);
    return host == INADDR_LOOPBACK || host == INADDR_ANY;
}

bool ipv6_takes_loopback(const UCHAR (&bytes)[16]) {
    in6_addr address{};
    std::copy(std::begin(bytes), std::end(bytes), address.s6_addr);
    return IN6_IS_ADDR_LOOPBACK(&address) || IN6_IS_ADDR_UNSPECIFIED(&address);
}

// The processes of one snapshot by their id.
std::map<ProcessId, PROCESSENTRY32W> processes_by_id() {
    std::map<ProcessId, PROCESSENTRY32W> processes;
    for (const PROCESSENTRY32W& entry : win32::process_snapshot())
        processes[entry.th32ProcessID] = entry;
    return processes;
}

// A listening socket's owner, and whether the socket is bound to ::1 alone.
struct Owner {
    ProcessId id;
    bool only_ipv6_loopback = false;
};

std::vector<PortHolder> holders_of(const std::vector<Owner>& owners) {
    if (owners.empty()) return {};
    const auto processes = processes_by_id();
    std::vector<PortHolder> holders;
    for (const Owner& owner : owners) {
        const auto found = processes.find(owner.id);
        holders.push_back(
            {owner.id,
             found == processes.end() ? std::string() : win32::to_utf8(found->second.szExeFile),
             owner.only_ipv6_loopback});
    }
    return holders;
}

std::optional<std::int64_t> creation_time(ProcessId id) {
    const UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!process || !GetProcessTimes(process.get(), &created, &exited, &kernel, &user)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(created.dwHighDateTime) << 32) |
                                     created.dwLowDateTime);
}

bool same_ipv6(const UCHAR (&bytes)[16], const in6_addr& address) {
    return std::equal(std::begin(bytes), std::end(bytes), address.s6_addr);
}

}  // namespace

std::expected<std::vector<PortHolder>, std::string> loopback_port_holders(int port) {
    std::vector<Owner> owners;
    auto ipv4 = tcp_table(AF_INET, TCP_TABLE_OWNER_PID_LISTENER);
    if (!ipv4) return std::unexpected(ipv4.error());
    const auto* rows4 = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(ipv4->data());
    for (DWORD i = 0; i < rows4->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = rows4->table[i];
        if (port_of(row.dwLocalPort) == port && ipv4_takes_loopback(row.dwLocalAddr)) {
            owners.push_back({row.dwOwningPid});
        }
    }
    // A system without IPv6 has no such table.
    if (auto ipv6 = tcp_table(AF_INET6, TCP_TABLE_OWNER_PID_LISTENER)) {
        const auto* rows6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(ipv6->data());
        for (DWORD i = 0; i < rows6->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& row = rows6->table[i];
            if (port_of(row.dwLocalPort) == port && ipv6_takes_loopback(row.ucLocalAddr)) {
                in6_addr address{};
                std::copy(std::begin(row.ucLocalAddr), std::end(row.ucLocalAddr), address.s6_addr);
                owners.push_back({row.dwOwningPid, IN6_IS_ADDR_LOOPBACK(&address) != 0});
            }
        }
    }
    return holders_of(owners);
}

// The server end is the row whose local end is the client's remote one and the other way round.
std::expected<std::vector<PortHolder>, std::string> connection_server_holders(
    const ConnectionEnds& ends) {
    const int server_port = ends.remote_port;
    const int client_port = ends.local_port;
    std::vector<Owner> owners;
    in_addr server4{}, client4{};
    in6_addr server6{}, client6{};
    if (inet_pton(AF_INET, ends.remote_address.c_str(), &server4) == 1 &&
        inet_pton(AF_INET, ends.local_address.c_str(), &client4) == 1) {
        auto table = tcp_table(AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS);
        if (!table) return std::unexpected(table.error());
        const auto* rows = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table->data());
        for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID& row = rows->table[i];
            if (row.dwLocalAddr == server4.s_addr && port_of(row.dwLocalPort) == server_port &&
                row.dwRemoteAddr == client4.s_addr && port_of(row.dwRemotePort) == client_port) {
                owners.push_back({row.dwOwningPid});
            }
        }
    } else if (inet_pton(AF_INET6, ends.remote_address.c_str(), &server6) == 1 &&
               inet_pton(AF_INET6, ends.local_address.c_str(), &client6) == 1) {
        auto table = tcp_table(AF_INET6, TCP_TABLE_OWNER_PID_CONNECTIONS);
        if (!table) return std::unexpected(table.error());
        const auto* rows = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(table->data());
        for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& row = rows->table[i];
            if (same_ipv6(row.ucLocalAddr, server6) && port_of(row.dwLocalPort) == server_port &&
                same_ipv6(row.ucRemoteAddr, client6) && port_of(row.dwRemotePort) == client_port) {
                owners.push_back({row.dwOwningPid});
            }
        }
    } else {
        return std::unexpected("not a numeric address: " + ends.remote_address + " or " +
                               ends.local_address);
    }
    return holders_of(owners);
}

std::vector<ProcessId> process_tree(ProcessId root) {
    // The snapshot keeps the parent id of a child whose parent has ended; such an id may since
    // name a newer process, which the creation times tell apart.
    std::vector<ProcessLink> links;
    for (const PROCESSENTRY32W& entry : win32::process_snapshot()) {
        const auto id = static_cast<ProcessId>(entry.th32ProcessID);
        links.push_back({id, static_cast<ProcessId>(entry.th32ParentProcessID), creation_time(id)});
    }
    return tree_from_links(root, links);
}

}  // namespace ordovan::platform
#endif
