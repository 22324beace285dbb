// The page's requests for the machine's features, answered at once by the rules of
// src/shell/page_permissions.h; the clipboard, which Qt 6.4 governs by page settings rather than
// requests, follows the origin the page shows.
#pragma once

#include <string>

namespace ordovan::shell::qt {

class ShellPage;

void attach_permissions(ShellPage& page, std::string backend_origin);

}  // namespace ordovan::shell::qt
