#include "shell/notice.h"

#include "platform/json.h"
#include "platform/percent_encoding.h"
#include "shell/shell.h"

namespace ordovan::shell {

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
    return embedded_page_url(page_name) + "#" + platform::percent_encoded(json);
}

}  // namespace ordovan::shell
