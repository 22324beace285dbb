// The security token check of the local API and of the shutdown request.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace httplib {
struct Request;
}

namespace ordovan::demo {

// Whether the token a request carries is the expected one. Without an expected token nothing
// matches. The time taken does not depend on how much of the given token is right.
bool token_matches(std::optional<std::string_view> given,
                   const std::optional<std::string>& expected);

// Whether the request's X-Ordovan-Token header holds the expected token.
bool carries_token(const httplib::Request& request, const std::optional<std::string>& expected);

}  // namespace ordovan::demo
