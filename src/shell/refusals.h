// What the shell's window operations answer when they cannot be carried out.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::shell::refusal {

std::string window_closed(std::string_view label);
// A quit has begun: windows take no more work.
std::string shell_closing();
std::string window_exists(std::string_view label);
std::string no_menu_item(std::string_view item_id);
// The web view keeps its zoom for a factor outside the range it supports.
std::string zoom_out_of_range(double asked, double kept);
// The system's opener did not take the address; `why` when it says.
std::string system_could_not_open(std::string_view address, std::string_view why = {});

// A script compiled into the program is not there: the build is broken.
std::string resource_missing(std::string_view path);

// A message of a page's channel.
std::string channel_not_granted();
std::string invalid_arguments(std::string_view why);

}  // namespace ordovan::shell::refusal
