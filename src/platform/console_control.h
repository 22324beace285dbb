// What the shell does with the control events of the console it was started from (Windows).
#pragma once

namespace ordovan::platform {

enum class ConsoleEvent { ctrl_c, ctrl_break, close, log_off, shut_down };

enum class ConsoleAnswer {
    ignore,
    // The orderly quit starts, and the handler returns only when the process ends: Windows ends
    // the process as soon as it returns.
    quit_and_hold,
};

// The shell is a window program: started from a console, it shares it with whatever the user
// runs there next, as cmd does not wait for window programs. A Ctrl+C or Ctrl+Break typed there
// is meant for that, and changes nothing. When the console closes, Windows ends every program
// still attached to it a few seconds later, whatever the program answers: the shell quits in
// order meanwhile. Log-off and shutdown come to a program with windows as window messages, not
// as these events; if they came, they would be a quit too.
ConsoleAnswer console_answer(ConsoleEvent event);

}  // namespace ordovan::platform
