#include "ombrel/tool_info.h"

#include "ombrel/discovery.h"
#include "ombrel/text.h"
#include "ombrel/tool_runner.h"
#include "platform/paths.h"

namespace ordovan::ombrel {

OmbrelInfo ombrel_info() {
    const auto location = locate_ombrel();
    if (!location) return {};
    OmbrelInfo info{true, path_text(location->path), std::string(location->origin), std::nullopt};
    const auto probe = run_tool(location->path, {"--version"}, platform::temp_dir(), 0);
    if (probe && probe->exit_code == 0) {
        info.version = std::string(trim_white_space(probe->standard_output));
    }
    return info;
}

}  // namespace ordovan::ombrel
