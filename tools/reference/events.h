// The events the shell sends to pages, with what they carry: for the reference and the
// definitions file.
#pragma once

#include <span>
#include <string_view>

namespace ordovan::reference {

struct EventDoc {
    std::string_view name;
    std::string_view sent_to;
    std::string_view payload_type;  // TypeScript
    std::string_view payload;       // in words
};

std::span<const EventDoc> shell_events();

}  // namespace ordovan::reference
