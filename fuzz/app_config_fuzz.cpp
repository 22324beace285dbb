// Any config.json text gives a record or an error; a record survives its own file form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/app_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ordovan::config;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto config = parse_app_config(text);
    if (!config) return 0;
    auto written = to_config_text(*config);
    if (!written) std::abort();
    auto again = parse_app_config(*written);
    if (!again || *again != *config) std::abort();
    return 0;
}
