#ifdef _WIN32
#include "platform/user_namespaces.h"

namespace ordovan::platform {

// The engine's sandbox on Windows rests on restricted tokens and job objects.
std::expected<void, std::string> user_namespaces_available() {
    return {};
}

}  // namespace ordovan::platform
#endif
