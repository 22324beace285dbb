// Text made to stay one line wherever it is printed or logged.
#pragma once

#include <string>
#include <string_view>

namespace ordovan::platform {

// The text with every character that a terminal, an editor or a log reader could take for a
// line break or a command written as an escape: the C0 controls and DEL ("\n", "\r", "\t",
// else "\x1B"), the C1 controls and the Unicode line and paragraph separators ("\u0085",
// "\u2028"). A line end that closes the text is dropped. Backslashes stay as they are, so that
// paths read as they are; the text never holds a control character afterwards, so that
// escaping it again changes nothing.
std::string printable_line(std::string_view text);

}  // namespace ordovan::platform
