#include "platform/processors.h"

#include <algorithm>
#include <bit>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sched.h>
#endif

namespace ordovan::platform {

unsigned usable_processors() {
    unsigned count = 0;
#if defined(_WIN32)
    DWORD_PTR process_mask = 0;
    DWORD_PTR system_mask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask)) {
        count = static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process_mask)));
    }
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0)
        count = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    if (count == 0) count = std::thread::hardware_concurrency();
    return std::max(count, 1U);
}

}  // namespace ordovan::platform
