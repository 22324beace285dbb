#ifdef _WIN32
#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <fmt/format.h>
#include <climits>

namespace ordovan::platform {

std::expected<void, std::string> fill_random(std::span<std::byte> bytes) {
    auto* data = reinterpret_cast<PUCHAR>(bytes.data());
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, ULONG_MAX);
        const NTSTATUS status = BCryptGenRandom(nullptr, data + done, static_cast<ULONG>(chunk),
                                                BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            return std::unexpected(fmt::format("BCryptGenRandom failed: 0x{:08X}",
                                               static_cast<unsigned long>(status)));
        }
        done += chunk;
    }
    return {};
}

}  // namespace ordovan::platform
#endif
