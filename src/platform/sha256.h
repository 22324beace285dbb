// SHA-256 (FIPS 180-4), fed piece by piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace ordovan::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    static std::expected<Sha256, std::string> create();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    std::expected<void, std::string> update(std::span<const std::byte> bytes);
    // Ends the computation; the object may not be fed afterwards.
    std::expected<Sha256Digest, std::string> finish();

private:
    struct State;
    explicit Sha256(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Lower-case hexadecimal, 64 characters.
std::string to_hex(const Sha256Digest& digest);

struct FileHashError {
    enum class Step { open, read, hash };
    Step step;
    std::string message;  // the system's text
};

// Hashes a file read once, in order, through one buffer of buffer_size bytes.
std::expected<Sha256Digest, FileHashError> sha256_file(const std::filesystem::path& path,
                                                       std::size_t buffer_size = 64 * 1024);

}  // namespace ordovan::platform
