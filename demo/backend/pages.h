// The HTML pages the demo backend serves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace ordovan::demo {

// Where the detached panel page lists its panels.
inline constexpr std::string_view panel_list_marker = "<!--PANELS-->";

// The detached panel page showing these panel ids.
std::string panel_page(const std::vector<std::string>& panel_ids);

void add_page_routes(httplib::Server& server);

}  // namespace ordovan::demo
