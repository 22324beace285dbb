// Compares tokens in constant time.
#include "token_check.h"

namespace ordovan::demo {

bool token_matches(std::optional<std::string_view> given,
                   const std::optional<std::string>& expected) {
    if (!expected || expected->empty() || !given) return false;
    // Every byte of the expected token is read whatever was given, and the result is only
    // looked at after the loop, so an early mismatch ends no sooner than a late one.
    unsigned difference = given->size() == expected->size() ? 0u : 1u;
    for (std::size_t i = 0; i < expected->size(); ++i) {
        const auto wanted = static_cast<unsigned char>((*expected)[i]);
        const auto seen = i < given->size() ? static_cast<unsigned char>((*given)[i]) : 0u;
        difference |= wanted ^ seen;
    }
    return difference == 0;
}

}  // namespace ordovan::demo
