// The strict reader never crashes, and what it accepts survives a write and a second read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ordovan::platform;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_json_strict(text);
    if (!parsed) return 0;
    auto written = to_pretty_json(*parsed);
    if (!written) std::abort();  // a parsed document always holds valid UTF-8
    auto again = parse_json_strict(*written);
    if (!again || *again != *parsed) std::abort();
    return 0;
}
