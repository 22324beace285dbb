// Where the backend answers, known to every layer. The shell's own requests go to the loopback
// address itself (a name is never resolved); its pages come from the name "localhost", the
// origin the command channel is granted to.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::config {

inline constexpr std::string_view backend_host = "127.0.0.1";
inline constexpr int backend_port = 8001;
inline constexpr std::string_view backend_pages_scheme = "http";
inline constexpr std::string_view backend_pages_host = "localhost";

// "http://localhost:8001", as a page writes its own origin.
std::string backend_origin();

// The backend's page at `path` ("/", "/static/panneau_detache.html").
std::string backend_page(std::string_view path);

}  // namespace ordovan::config
