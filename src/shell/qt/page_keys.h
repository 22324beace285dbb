// The keys of a browser tab that act on the page itself: reload (F5, Ctrl+R) and zoom
// (Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl with the mouse wheel). Zoom sets the web view's zoom
// as the shell's own zoom does, by the steps and within the bounds of src/shell/page_zoom.h, so
// that the factor the shell has set is the one the page shows; the engine never zooms a page by
// itself.
#pragma once

namespace ordovan::shell::qt {

class ShellWindow;

void attach_page_keys(ShellWindow& window);

}  // namespace ordovan::shell::qt
