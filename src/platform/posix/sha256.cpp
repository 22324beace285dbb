#include "platform/sha256.h"

#include <openssl/err.h>
#include <openssl/evp.h>

namespace ordovan::platform {

namespace {

std::string openssl_error() {
    char message[256];
    ERR_error_string_n(ERR_get_error(), message, sizeof message);
    return message;
}

struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

struct Sha256::State {
    std::unique_ptr<EVP_MD_CTX, ContextFree> context;
};

Sha256::Sha256(std::unique_ptr<State> state) : state_(std::move(state)) {}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

std::expected<Sha256, std::string> Sha256::create() {
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::unexpected(openssl_error());
    }
    return Sha256(std::make_unique<State>(std::move(context)));
}

std::expected<void, std::string> Sha256::update(std::span<const std::byte> bytes) {
    if (EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1) {
        return std::unexpected(openssl_error());
    }
    return {};
}

std::expected<Sha256Digest, std::string> Sha256::finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1 ||
        length != digest.size()) {
        return std::unexpected(openssl_error());
    }
    return digest;
}

}  // namespace ordovan::platform
