// Compares tokens in constant time.
#include "token_check.h"

#include <httplib.h>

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

bool carries_token(const httplib::Request& request, const std::optional<std::string>& expected) {
    constexpr const char* header = "X-Ordovan-Token";
    if (!request.has_header(header)) return token_matches(std::nullopt, expected);
    return token_matches(request.get_header_value(header), expected);
}

}  // namespace ordovan::demo
