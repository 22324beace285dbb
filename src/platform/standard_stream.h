// The two streams a program writes its lines to.
#pragma once

namespace ordovan::platform {

enum class Stream { output, error };

}  // namespace ordovan::platform
