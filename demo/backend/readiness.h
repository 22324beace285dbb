// The answer of /api/ready, shaped by the ready switches.
#pragma once

#include <chrono>

#include "json_reply.h"
#include "settings.h"

namespace ordovan::demo {

JsonReply ready_reply(const ReadySwitches& switches,
                      std::chrono::steady_clock::duration running_for);

}  // namespace ordovan::demo
