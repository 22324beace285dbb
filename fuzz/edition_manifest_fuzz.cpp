// Any manifest text gives an edition or an error text, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "editions/edition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto edition = ordovan::editions::parse_edition_manifest(text);
    if (!edition && edition.error().empty()) std::abort();
    return 0;
}
