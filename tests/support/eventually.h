// Waiting for a condition that another thread or process brings about.
#pragma once

#include <chrono>
#include <functional>

namespace ordovan::testing {

// Asks `done` every `step` until it holds or `limit` has passed; whether it came to hold.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(60),
                std::chrono::milliseconds step = std::chrono::milliseconds(50));

}  // namespace ordovan::testing
