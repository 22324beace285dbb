// Any text a page sends as a call's arguments is read into values or refused with a text,
// never a crash: the channel's JSON reader, every typed argument read, the opener check and
// the window geometry clamps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/arguments.h"
#include "platform/json.h"
#include "shell/opener.h"
#include "shell/window_limits.h"

namespace {

template <typename T>
void expect_value_or_text(const T& read) {
    if (!read && read.error().empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ordovan::shell::check_openable(text);
    auto arguments = ordovan::platform::parse_json_strict(text);
    if (!arguments) {
        if (arguments.error().empty()) std::abort();
        return 0;
    }
    (void)ordovan::platform::to_compact_json(*arguments);
    const ordovan::platform::Arguments reader("fuzz", *arguments);
    for (const std::string_view key : {"path", "x", "label", "geometrie", "panneaux", "jeton"}) {
        expect_value_or_text(reader.string(key));
        expect_value_or_text(reader.boolean(key));
        expect_value_or_text(reader.uint64(key));
        expect_value_or_text(reader.string_list(key));
        expect_value_or_text(reader.optional_string(key));
        expect_value_or_text(reader.optional_boolean(key));
        expect_value_or_text(reader.optional_geometry(key));
        if (auto number = reader.number(key)) {
            (void)ordovan::shell::window_coordinate(*number);
            (void)ordovan::shell::window_side(*number);
        }
        if (auto position = reader.int32(key)) (void)ordovan::shell::window_coordinate(*position);
        expect_value_or_text(reader.optional_number(key));
    }
    return 0;
}
