// Printing a window's page: window.print() and the print key open the system's print dialog
// for it; an accepted dialog prints the page (to a printer or a PDF file), a cancelled one
// changes nothing.
#pragma once

namespace ordovan::shell::qt {

class ShellWindow;

void attach_print_support(ShellWindow& window);

}  // namespace ordovan::shell::qt
