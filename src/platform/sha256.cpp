// The parts of SHA-256 that do not depend on the platform's implementation.
#include "platform/sha256.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <span>
#include <system_error>
#include <vector>

namespace ordovan::platform {

std::string to_hex(const Sha256Digest& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0F]);
    }
    return hex;
}

std::expected<Sha256Digest, FileHashError> sha256_file(const std::filesystem::path& path,
                                                       std::size_t buffer_size) {
    using Step = FileHashError::Step;
    auto hasher = Sha256::create();
    if (!hasher) return std::unexpected(FileHashError{Step::hash, hasher.error()});
    errno = 0;
    File file = open_file(path, "rb");
    if (!file) {
        return std::unexpected(FileHashError{Step::open, open_error_text(path)});
    }
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    std::vector<std::byte> buffer(buffer_size);
    for (;;) {
        const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (count > 0) {
            if (auto fed = hasher->update(std::span(buffer).first(count)); !fed) {
                return std::unexpected(FileHashError{Step::hash, fed.error()});
            }
        }
        if (count == buffer.size()) continue;
        if (!std::ferror(file.get())) break;
        // An interrupted read is tried again; any other error ends the hash.
        if (errno == EINTR) {
            std::clearerr(file.get());
            continue;
        }
        return std::unexpected(FileHashError{Step::read, std::generic_category().message(errno)});
    }
    auto digest = hasher->finish();
    if (!digest) return std::unexpected(FileHashError{Step::hash, digest.error()});
    return *digest;
}

}  // namespace ordovan::platform
