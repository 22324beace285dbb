// The demo backend's pages, compiled into the program (defined by the generated file).
#pragma once

#include <string_view>

namespace ordovan::demo::pages {

extern const std::string_view index_html;
extern const std::string_view advanced_analysis_html;
extern const std::string_view standardization_html;
// Holds the markers panel_query_marker and panel_list_marker where the query and its ids go.
extern const std::string_view panneau_detache_html;

}  // namespace ordovan::demo::pages
