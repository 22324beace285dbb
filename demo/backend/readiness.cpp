// Decides whether the backend says it is ready, and how.
#include "readiness.h"

namespace ordovan::demo {

JsonReply ready_reply(const ReadySwitches& switches,
                      std::chrono::steady_clock::duration running_for) {
    if (switches.never || running_for < switches.delay) return {503, {{"ready", false}}};
    const int status = switches.status.value_or(200);
    if (switches.as_string) return {status, {{"ready", "true"}}};
    return {status, {{"ready", true}}};
}

}  // namespace ordovan::demo
