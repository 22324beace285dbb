// Serves the embedded pages; the detached panel page is filled with the panels it was asked for.
#include "pages.h"

#include <httplib.h>

#include <fmt/format.h>

#include "embedded_pages.h"
#include "url_text.h"

namespace ordovan::demo {

namespace {

constexpr const char* html_type = "text/html; charset=utf-8";

void send_page(httplib::Response& response, std::string_view page) {
    // Pages change with the program, so a browser cache must never outlive a rebuild.
    response.set_header("Cache-Control", "no-store");
    response.set_content(std::string(page), html_type);
}

void add_fixed_page(httplib::Server& server, const std::string& pattern, std::string_view page) {
    server.Get(pattern, [page](const httplib::Request&, httplib::Response& response) {
        send_page(response, page);
    });
}

std::string panel_items(const std::vector<std::string>& panel_ids) {
    if (panel_ids.empty()) return R"(<li class="empty">No panel was given (query key "p").</li>)";
    std::string items;
    for (const std::string& id : panel_ids) {
        const std::string text = html_escape(id);
        items += fmt::format(R"(<li class="panel" data-panel="{0}"><span>{0}</span></li>)", text);
    }
    return items;
}

}  // namespace

std::string panel_page(std::string_view panel_list) {
    std::string page(pages::panneau_detache_html);
    const auto fill = [&page](std::string_view marker, const std::string& text) {
        const auto at = page.find(marker);
        if (at != std::string::npos) page.replace(at, marker.size(), text);
    };
    fill(panel_query_marker, html_escape(panel_list));
    fill(panel_list_marker, panel_items(split_list(panel_list)));
    return page;
}

void add_page_routes(httplib::Server& server) {
    add_fixed_page(server, "/", pages::index_html);
    add_fixed_page(server, "/advanced_analysis", pages::advanced_analysis_html);
    add_fixed_page(server, "/standardization", pages::standardization_html);
    server.Get(R"(/static/panneau_detache\.html)",
               [](const httplib::Request& request, httplib::Response& response) {
                   // The server has already percent-decoded the query value.
                   send_page(response, panel_page(request.get_param_value("p")));
               });
}

}  // namespace ordovan::demo
