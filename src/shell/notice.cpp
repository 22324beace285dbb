#include "shell/notice.h"

#include "platform/json.h"
#include "shell/shell.h"

namespace ordovan::shell {

namespace {

// Everything but the unreserved characters is percent-encoded: the fragment stays one opaque
// piece of text whatever the notice holds.
std::string percent_encoded(std::string_view text) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const unsigned char c : text) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~';
        if (unreserved) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace

std::string notice_url(std::string_view page_name, const Notice& notice) {
    platform::Json content;
    content["lang"] = notice.language;
    content["title"] = notice.title;
    content["message"] = notice.message;
    content["details"] = notice.details;
    content["button"] = notice.button;
    content["action"] = notice.action == Notice::Action::load ? "load" : "restart-backend";
    content["target"] = notice.target;
    const std::string json = content.dump(-1, ' ', false, platform::Json::error_handler_t::replace);
    return embedded_page_url(page_name) + "#" + percent_encoded(json);
}

}  // namespace ordovan::shell
