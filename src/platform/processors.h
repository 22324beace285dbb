// The processors this process may run on.
#pragma once

namespace ordovan::platform {

// How many processors the process may run on now (its affinity), at least 1.
unsigned usable_processors();

}  // namespace ordovan::platform
