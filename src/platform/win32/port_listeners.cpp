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
#include <map>
#include <memory>

#include "platform/win32/wide_text.h"

namespace ordovan::platform {

namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The table of listening sockets of one address family, with their owners.
std::expected<std::vector<std::byte>, std::string> listener_table(ULONG family) {
    std::vector<std::byte> table;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the call that sizes it and the call that fills it.
    for (int tries = 0; tries < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++tries) {
        table.resize(size);
        result = GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, family,
                                     TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (result != NO_ERROR) {
        return std::unexpected("GetExtendedTcpTable: error " + std::to_string(result));
    }
    return table;
}

// The port fields hold the port in network byte order in their low 16 bits.
int port_of(DWORD field) { return ntohs(static_cast<u_short>(field & 0xFFFF)); }

bool ipv4_takes_loopback(DWORD address) {
    const u_long host = ntohl(address);
    return host == INADDR_LOOPBACK || host == INADDR_ANY;
}

bool ipv6_takes_loopback(const UCHAR (&bytes)[16]) {
    in6_addr address{};
    std::copy(std::begin(bytes), std::end(bytes), address.s6_addr);
    return IN6_IS_ADDR_LOOPBACK(&address) || IN6_IS_ADDR_UNSPECIFIED(&address);
}

// Program names by process id, from one snapshot.
std::map<ProcessId, PROCESSENTRY32W> process_snapshot() {
    std::map<ProcessId, PROCESSENTRY32W> processes;
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (snapshot.get() == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
         more = Process32NextW(snapshot.get(), &entry)) {
        processes[entry.th32ProcessID] = entry;
    }
    return processes;
}

}  // namespace

std::expected<std::vector<PortHolder>, std::string> loopback_port_holders(int port) {
    std::vector<ProcessId> owners;
    auto ipv4 = listener_table(AF_INET);
    if (!ipv4) return std::unexpected(ipv4.error());
    const auto* rows4 = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(ipv4->data());
    for (DWORD i = 0; i < rows4->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = rows4->table[i];
        if (port_of(row.dwLocalPort) == port && ipv4_takes_loopback(row.dwLocalAddr)) {
            owners.push_back(row.dwOwningPid);
        }
    }
    // A system without IPv6 has no such table.
    if (auto ipv6 = listener_table(AF_INET6)) {
        const auto* rows6 = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(ipv6->data());
        for (DWORD i = 0; i < rows6->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& row = rows6->table[i];
            if (port_of(row.dwLocalPort) == port && ipv6_takes_loopback(row.ucLocalAddr)) {
                owners.push_back(row.dwOwningPid);
            }
        }
    }
    if (owners.empty()) return std::vector<PortHolder>{};
    const auto processes = process_snapshot();
    std::vector<PortHolder> holders;
    for (const ProcessId owner : owners) {
        const auto found = processes.find(owner);
        holders.push_back({owner, found == processes.end() ? std::string()
                                                           : win32::to_utf8(found->second.szExeFile)});
    }
    return holders;
}

std::vector<ProcessId> process_tree(ProcessId root) {
    const auto processes = process_snapshot();
    std::vector<ProcessId> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next) {
        for (const auto& [id, entry] : processes) {
            // The snapshot keeps the parent id of a child whose parent has ended; such an id
            // may since name another process. The backend runs as long as this is asked.
            if (static_cast<ProcessId>(entry.th32ParentProcessID) == tree[next] && id != root &&
                std::ranges::find(tree, id) == tree.end()) {
                tree.push_back(id);
            }
        }
    }
    return tree;
}

}  // namespace ordovan::platform
#endif
