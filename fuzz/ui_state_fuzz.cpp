// Any ui_state.json text gives a record or an error; a record survives its own file form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/ui_state.h"
#include "platform/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ordovan::config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto state = parse_ui_state(text);
    if (!state) return 0;
    auto written = to_ui_state_text(*state);
    if (!written) std::abort();
    auto again = parse_ui_state(*written);
    if (!again || *again != *state) std::abort();
    return 0;
}
