#include "platform/random.h"

#include <climits>

#include <openssl/err.h>
#include <openssl/rand.h>

namespace ordovan::platform {

std::expected<void, std::string> fill_random(std::span<std::byte> bytes) {
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, INT_MAX);
        if (RAND_bytes(data + done, static_cast<int>(chunk)) != 1) {
            char message[256];
            ERR_error_string_n(ERR_get_error(), message, sizeof message);
            return std::unexpected(std::string(message));
        }
        done += chunk;
    }
    return {};
}

}  // namespace ordovan::platform
