#include "platform/console_control.h"

namespace ordovan::platform {

ConsoleAnswer console_answer(ConsoleEvent event) {
    switch (event) {
        case ConsoleEvent::ctrl_c:
        case ConsoleEvent::ctrl_break:
            return ConsoleAnswer::ignore;
        case ConsoleEvent::close:
        case ConsoleEvent::log_off:
        case ConsoleEvent::shut_down:
            return ConsoleAnswer::quit_and_hold;
    }
    return ConsoleAnswer::ignore;
}

}  // namespace ordovan::platform
