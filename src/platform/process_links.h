// A process tree from the parent links of a snapshot of the system's processes, where a parent
// id may name a process that came after the parent ended.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/process.h"

namespace ordovan::platform {

struct ProcessLink {
    ProcessId id = 0;
    ProcessId parent = 0;
    // When the process was created, in any unit that orders times; nothing when unknown.
    std::optional<std::int64_t> created;
};

// The root and its descendants. A process is the child of the process its parent id names only
// when that process was created no later than it: an id whose process ended may since name a
// newer one. A process whose creation time is unknown is nobody's child and has no children.
inline std::vector<ProcessId> tree_from_links(ProcessId root, std::span<const ProcessLink> links) {
    std::vector<ProcessId> tree{root};
    for (std::size_t next = 0; next < tree.size(); ++next) {
        const auto parent = std::ranges::find(links, tree[next], &ProcessLink::id);
        if (parent == links.end() || !parent->created) continue;
        for (const ProcessLink& link : links) {
            if (link.parent == parent->id && link.created && *parent->created <= *link.created &&
                std::ranges::find(tree, link.id) == tree.end()) {
                tree.push_back(link.id);
            }
        }
    }
    return tree;
}

}  // namespace ordovan::platform
