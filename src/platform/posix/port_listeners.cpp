// Port holders and process trees through /proc: the kernel's socket tables of the process's
// network namespace, and each process's open descriptors and parent.
#include "platform/port_listeners.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>

#include "platform/files.h"

namespace ordovan::platform {

namespace fs = std::filesystem;

namespace {

// The kernel's state number for a listening socket in /proc/net/tcp.
constexpr std::string_view listening_state = "0A";

std::optional<std::uint32_t> hex_word(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The table writes each 32-bit word of the address as the hexadecimal of its value in host
// order: copying the values back gives the address bytes in network order.
std::optional<std::array<unsigned char, 16>> address_bytes(std::string_view hex) {
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    std::array<unsigned char, 16> bytes{};
    for (std::size_t word = 0; word * 8 < hex.size(); ++word) {
        const auto value = hex_word(hex.substr(word * 8, 8));
        if (!value) return std::nullopt;
        std::memcpy(bytes.data() + word * 4, &*value, 4);
    }
    return bytes;
}

// Connections to 127.0.0.1 or ::1 reach sockets bound there, to a wildcard address, or (IPv6
// sockets) to the IPv4-mapped forms of both.
bool takes_loopback(std::string_view hex) {
    const auto bytes = address_bytes(hex);
    if (!bytes) return false;
    if (hex.size() == 8) {
        in_addr address{};
        std::memcpy(&address, bytes->data(), 4);
        const std::uint32_t host = ntohl(address.s_addr);
        return host == INADDR_LOOPBACK || host == INADDR_ANY;
    }
    in6_addr address{};
    std::memcpy(&address, bytes->data(), 16);
    if (IN6_IS_ADDR_LOOPBACK(&address) || IN6_IS_ADDR_UNSPECIFIED(&address)) return true;
    if (!IN6_IS_ADDR_V4MAPPED(&address)) return false;
    std::uint32_t mapped = 0;
    std::memcpy(&mapped, bytes->data() + 12, 4);
    return ntohl(mapped) == INADDR_LOOPBACK || ntohl(mapped) == INADDR_ANY;
}

// One socket of a table of /proc/net: its ends as "hex address:hex port", its state, its inode.
struct TableRow {
    std::string local, remote, state, inode;
};

// Calls `take` with each row of the table.
std::expected<void, std::string> for_each_row(const fs::path& table,
                                              const std::function<void(const TableRow&)>& take) {
    std::ifstream in(table);
    if (!in) return std::unexpected("cannot read " + table.string());
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        std::istringstream fields(line);
        std::string slot, queues, timer, retransmits, uid, timeout;
        TableRow row;
        if (fields >> slot >> row.local >> row.remote >> row.state >> queues >> timer >>
            retransmits >> uid >> timeout >> row.inode) {
            take(row);
        }
    }
    return {};
}

// A listening socket that takes loopback connections on `port`.
bool listens_for_loopback(const TableRow& row, int port) {
    const auto colon = row.local.find(':');
    if (row.state != listening_state || colon == std::string::npos) return false;
    const auto local_port = hex_word(std::string_view(row.local).substr(colon + 1));
    return local_port && static_cast<int>(*local_port) == port &&
           takes_loopback(std::string_view(row.local).substr(0, colon));
}

// An address of the tables, or of the client, as the 16 bytes of its IPv6 form (an IPv4
// address as its IPv4-mapped form), so that both families compare.
using Address16 = std::array<unsigned char, 16>;

Address16 mapped_ipv4(const unsigned char* four) {
    Address16 mapped{};
    mapped[10] = 0xFF;
    mapped[11] = 0xFF;
    std::memcpy(mapped.data() + 12, four, 4);
    return mapped;
}

std::optional<Address16> table_address(std::string_view hex) {
    const auto bytes = address_bytes(hex);
    if (!bytes) return std::nullopt;
    return hex.size() == 8 ? mapped_ipv4(bytes->data()) : *bytes;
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

// "hex address:hex port" of a table row is the given address and port.
bool table_end_is(std::string_view field, const Address16& address, int port) {
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) return false;
    const auto row_port = hex_word(field.substr(colon + 1));
    const auto row_address = table_address(field.substr(0, colon));
    return row_port && static_cast<int>(*row_port) == port && row_address == address;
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
std::vector<PortHolder> holders_of_sockets(const std::vector<std::string>& inodes) {
    std::map<std::string, std::vector<PortHolder>> holders_of;
    for (const auto& inode : inodes)
        holders_of[inode];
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
                owners.push_back({id, program_name(proc)});
            }
        }
    });
    std::vector<PortHolder> holders;
    for (auto& [inode, owners] : holders_of) {
        if (owners.empty()) owners.push_back({});
        holders.insert(holders.end(), owners.begin(), owners.end());
    }
    return holders;
}

// The holders of the sockets of the rows, in either table, that `wanted` picks.
std::expected<std::vector<PortHolder>, std::string> holders_of_rows(
    const std::function<bool(const TableRow&)>& wanted) {
    std::vector<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // A kernel without IPv6 has no tcp6 table; without the IPv4 one nothing can be said.
        auto listed = for_each_row(table, [&](const TableRow& row) {
            if (wanted(row)) inodes.push_back(row.inode);
        });
        if (!listed && std::string_view(table) == "/proc/net/tcp") {
            return std::unexpected(listed.error());
        }
    }
    if (inodes.empty()) return std::vector<PortHolder>{};
    return holders_of_sockets(inodes);
}

}  // namespace

std::expected<std::vector<PortHolder>, std::string> loopback_port_holders(int port) {
    return holders_of_rows([port](const TableRow& row) { return listens_for_loopback(row, port); });
}

std::expected<std::vector<PortHolder>, std::string> connection_server_holders(
    const ConnectionEnds& ends) {
    const auto server = numeric_address(ends.remote_address);
    const auto client = numeric_address(ends.local_address);
    if (!server || !client) {
        return std::unexpected("not a numeric address: " + ends.remote_address + " or " +
                               ends.local_address);
    }
    return holders_of_rows([&](const TableRow& row) {
        // A connection still waiting in the listener's queue has no socket of its own yet.
        return row.inode != "0" && table_end_is(row.local, *server, ends.remote_port) &&
               table_end_is(row.remote, *client, ends.local_port);
    });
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
