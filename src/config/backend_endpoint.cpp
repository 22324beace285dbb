/*
 * Builds page addresses from the endpoint constants; `path` is appended as given, so it must start
 * with a slash.
 */
#include "config/backend_endpoint.h"

#include <fmt/format.h>

namespace ordovan::config {

std::string backend_origin() {
    return fmt::format("{}://{}:{}", backend_pages_scheme, backend_pages_host, backend_port);
}

std::string backend_page(std::string_view path) {
    return backend_origin() + std::string(path);
}

}  // namespace ordovan::config
