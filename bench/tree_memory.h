// What a process tree keeps in memory, seen two ways.
#pragma once

#include <vector>

#include "platform/process.h"

struct TreeMemory {
    // The kernel's proportional set size, summed: a page shared with N processes counts 1/N,
    // so the figure moves when programs outside the tree map the same libraries.
    double pss_mib = 0;
    // The distinct physical pages the tree's processes have resident, each counted once however
    // many of them map it, whatever other programs do; 0 where the system does not tell the
    // page frames (it tells them to a privileged reader only).
    double distinct_mib = 0;
};

TreeMemory tree_memory(const std::vector<ordovan::platform::ProcessId>& processes);
