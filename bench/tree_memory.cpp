/*
 * Sums the proportional set size of the given processes and counts the distinct physical pages
 * they have resident, both read from /proc. For each process, smaps yields the PSS and the address
 * ranges worth looking up, then pagemap yields the frames behind them. The frames of all processes
 * share one vector, so a page mapped by several is counted once. A process whose files cannot be
 * opened adds nothing.
 */
#include "tree_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "platform/posix/unique_fd.h"

namespace {

using ordovan::platform::ProcessId;
using ordovan::platform::posix::UniqueFd;

constexpr std::uint64_t page_size = 4096;
// An entry of /proc/PID/pagemap: bit 63 says the page is resident, bits 0-54 are its frame.
constexpr std::uint64_t present = 1ULL << 63;
constexpr std::uint64_t frame_bits = (1ULL << 55) - 1;

// A mapping of the process with some of it resident.
struct Mapping {
    std::uint64_t start = 0, end = 0;
};

// The process's mappings that hold resident pages, and its PSS in KiB, from /proc/PID/smaps.
std::vector<Mapping> resident_mappings(ProcessId id, long& pss_kib) {
    std::ifstream smaps(fmt::format("/proc/{}/smaps", id));
    std::vector<Mapping> mappings;
    Mapping current;
    std::string line;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        long kib = 0;
        if (!first.ends_with(':')) {
            // "start-end perms offset device inode [path]"
            const auto dash = first.find('-');
            current = {std::stoull(first.substr(0, dash), nullptr, 16),
                       std::stoull(first.substr(dash + 1), nullptr, 16)};
        } else if (first == "Rss:" && fields >> kib && kib > 0) {
            // The Rss line follows its mapping's header, so current is the range it describes;
            // ranges with nothing resident are dropped here.
            mappings.push_back(current);
        } else if (first == "Pss:" && fields >> kib) {
            pss_kib += kib;
        }
    }
    return mappings;
}

// Appends the frames of the resident pages of the mappings.
void add_frames(ProcessId id, const std::vector<Mapping>& mappings,
                std::vector<std::uint64_t>& frames) {
    const UniqueFd pagemap(::open(fmt::format("/proc/{}/pagemap", id).c_str(), O_RDONLY));
    if (!pagemap) return;
    std::vector<std::uint64_t> entries;
    for (const Mapping& mapping : mappings) {
        // pagemap has one 8-byte entry per virtual page: 0x10000-0x13000 gives 3 entries, 24
        // bytes, read at offset 16 * 8 = 128.
        entries.resize((mapping.end - mapping.start) / page_size);
        const auto bytes = static_cast<ssize_t>(entries.size() * sizeof(std::uint64_t));
        const auto offset = static_cast<off_t>(mapping.start / page_size * sizeof(std::uint64_t));
        // After a short read the vector may still hold the previous mapping's entries, so the
        // whole mapping is skipped.
        if (::pread(pagemap.get(), entries.data(), static_cast<size_t>(bytes), offset) != bytes) {
            continue;
        }
        for (const std::uint64_t entry : entries) {
            // A hidden frame number reads as 0; counting it would merge all such pages into one.
            if ((entry & present) != 0 && (entry & frame_bits) != 0) {
                frames.push_back(entry & frame_bits);
            }
        }
    }
}

}  // namespace

TreeMemory tree_memory(const std::vector<ProcessId>& processes) {
    long pss_kib = 0;
    std::vector<std::uint64_t> frames;
    for (const ProcessId id : processes)
        add_frames(id, resident_mappings(id, pss_kib), frames);
    // unique drops only adjacent duplicates, hence the sort.
    std::ranges::sort(frames);
    const auto distinct = std::ranges::unique(frames);
    frames.erase(distinct.begin(), distinct.end());
    constexpr double mib = 1024.0 * 1024.0;
    return {static_cast<double>(pss_kib) / 1024.0,
            static_cast<double>(frames.size() * page_size) / mib};
}
