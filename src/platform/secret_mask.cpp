#include "platform/secret_mask.h"

#include <algorithm>

namespace ordovan::platform {

namespace {

void mask_whole(std::string& text, std::string_view secret) {
    for (auto at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + secret_mask.size())) {
        text.replace(at, secret.size(), secret_mask);
    }
}

// The longest end of the text that is a start of the secret, masked.
void mask_cut_start(std::string& text, std::string_view secret) {
    for (std::size_t length = std::min(text.size(), secret.size() - 1); length > 0; --length) {
        if (text.ends_with(secret.substr(0, length))) {
            text.replace(text.size() - length, length, secret_mask);
            return;
        }
    }
}

}  // namespace

std::string hide_secrets(std::string_view text, std::span<const std::string> secrets, bool cut) {
    std::string hidden(text);
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        mask_whole(hidden, secret);
        if (cut) mask_cut_start(hidden, secret);
    }
    return hidden;
}

}  // namespace ordovan::platform
