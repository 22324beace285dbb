// The TCP sockets of the network namespace from the text tables /proc/net/tcp and /proc/net/tcp6.
#include <netinet/tcp.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/posix/tcp_sockets.h"

namespace ordovan::platform::posix {

namespace {

template <typename Number>
std::optional<Number> hex_number(std::string_view text) {
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The table writes each 32-bit word of the address as the hexadecimal of its value in host
// order: copying the values back gives the address bytes in network order.
std::optional<Address16> table_address(std::string_view hex) {
    if (hex.size() != 8 && hex.size() != 32) return std::nullopt;
    Address16 bytes{};
    for (std::size_t word = 0; word * 8 < hex.size(); ++word) {
        const auto value = hex_number<std::uint32_t>(hex.substr(word * 8, 8));
        if (!value) return std::nullopt;
        std::memcpy(bytes.data() + word * 4, &*value, 4);
    }
    return hex.size() == 8 ? mapped_ipv4(bytes.data()) : bytes;
}

// "hex address:hex port".
std::optional<SocketEnd> table_end(std::string_view field) {
    const auto colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto address = table_address(field.substr(0, colon));
    const auto port = hex_number<std::uint16_t>(field.substr(colon + 1));
    if (!address || !port) return std::nullopt;
    return SocketEnd{*address, *port};
}

std::expected<void, std::string> read_table(const char* table, std::vector<TcpSocket>& sockets) {
    std::ifstream in(table);
    if (!in) return std::unexpected(std::string("cannot read ") + table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
        // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
              timeout >> inode)) {
            continue;
        }
        const auto local_end = table_end(local);
        const auto remote_end = table_end(remote);
        const auto state_number = hex_number<int>(state);
        std::uint64_t inode_number = 0;
        if (!local_end || !remote_end || !state_number ||
            std::from_chars(inode.data(), inode.data() + inode.size(), inode_number).ec !=
                std::errc()) {
            continue;
        }
        sockets.push_back({*local_end, *remote_end, *state_number == TCP_LISTEN, inode_number});
    }
    return {};
}

}  // namespace

std::expected<std::vector<TcpSocket>, std::string> proc_table_sockets() {
    std::vector<TcpSocket> sockets;
    if (auto listed = read_table("/proc/net/tcp", sockets); !listed) {
        return std::unexpected(listed.error());
    }
    // A kernel without IPv6 has no tcp6 table.
    (void)read_table("/proc/net/tcp6", sockets);
    return sockets;
}

}  // namespace ordovan::platform::posix
