#ifdef _WIN32
#include "platform/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <fmt/format.h>
#include <climits>

namespace ordovan::platform {

namespace {

std::string status_text(NTSTATUS status) {
    return fmt::format("BCrypt SHA-256 failed: 0x{:08X}", static_cast<unsigned long>(status));
}

struct HashClose {
    void operator()(BCRYPT_HASH_HANDLE hash) const { BCryptDestroyHash(hash); }
};

}  // namespace

// The algorithm provider is opened once per hash: cheap next to hashing a file.
struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    std::unique_ptr<void, HashClose> hash;
    ~State() {
        hash.reset();
        if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

std::expected<Sha256, std::string> Sha256::create() {
    auto state = std::make_unique<State>();
    NTSTATUS status =
        BCryptOpenAlgorithmProvider(&state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
    BCRYPT_HASH_HANDLE hash = nullptr;
    status = BCryptCreateHash(state->algorithm, &hash, nullptr, 0, nullptr, 0, 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
    state->hash.reset(hash);
    return Sha256(std::move(state));
}

std::expected<void, std::string> Sha256::update(std::span<const std::byte> bytes) {
    auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, ULONG_MAX);
        const NTSTATUS status =
            BCryptHashData(state_->hash.get(), data + done, static_cast<ULONG>(chunk), 0);
        if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
        done += chunk;
    }
    return {};
}

std::expected<Sha256Digest, std::string> Sha256::finish() {
    Sha256Digest digest{};
    const NTSTATUS status =
        BCryptFinishHash(state_->hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0);
    if (!BCRYPT_SUCCESS(status)) return std::unexpected(status_text(status));
    return digest;
}

}  // namespace ordovan::platform
#endif
