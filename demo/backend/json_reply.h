// An HTTP answer with a JSON body, as the request logic gives it to the server.
#pragma once

#include <nlohmann/json.hpp>

namespace ordovan::demo {

struct JsonReply {
    int status = 200;
    nlohmann::json body;
};

inline JsonReply error_reply(int status, std::string text) {
    return {status, {{"error", std::move(text)}}};
}

}  // namespace ordovan::demo
