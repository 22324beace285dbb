// Full screen for a page's element (element.requestFullscreen()): the page's window fills its
// screen, frameless or not, until the page leaves full screen or the user presses Esc; then it
// takes back the place, size and state it had. Nothing of it is kept.
#pragma once

namespace ordovan::shell::qt {

class ShellWindow;

void attach_full_screen(ShellWindow& window);

}  // namespace ordovan::shell::qt
