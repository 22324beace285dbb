// The HTML pages the demo backend serves.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace httplib {
class Server;
}

namespace ordovan::demo {

// Where the detached panel page lists its panels, and where it shows its query value `p`.
inline constexpr std::string_view panel_list_marker = "<!--PANELS-->";
inline constexpr std::string_view panel_query_marker = "<!--QUERY-->";

// The detached panel page for the (decoded) value of `p`: the value itself, and its panel ids.
std::string panel_page(std::string_view panel_list);

void add_page_routes(httplib::Server& server);

}  // namespace ordovan::demo
