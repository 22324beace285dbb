// The page test kit: the shell's page-side script over a stand-in channel, with the tables'
// argument kinds, examples and menu scripts; and the list of the interface's members.
#pragma once

#include <expected>
#include <string>

namespace ordovan::reference {

std::expected<std::string, std::string> page_kit_script(std::string template_text,
                                                        const std::string& bridge_script);

// A JSON array of every member of window.ordovanShell, "group.member", and of a window handle,
// "window.getCurrent().member".
std::string interface_members_json();

}  // namespace ordovan::reference
