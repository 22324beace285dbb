// The command reference for the pages' authors, as Markdown.
#pragma once

#include <string>

namespace ordovan::reference {

std::string reference_markdown();

}  // namespace ordovan::reference
