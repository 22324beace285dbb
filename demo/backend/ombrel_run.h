// The ombrel run request: a lowered model in, the value of each of its statements out.
#pragma once

#include <optional>
#include <string_view>

#include "json_reply.h"

namespace ordovan::demo {

// forced_status stands for a failing ombrel service: any status but 2xx answers an error.
JsonReply run_ombrel(std::string_view content_type, std::string_view body,
                     std::optional<int> forced_status);

}  // namespace ordovan::demo
