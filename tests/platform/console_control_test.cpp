#include "platform/console_control.h"

#include <gtest/gtest.h>

namespace ordovan::platform {
namespace {

// Keys typed in the console the shell was started from are for what runs there next; only the
// console's end (and the session's, were it to come this way) makes the shell quit.
TEST(ConsoleControl, OnlyTheConsolesEndQuits) {
    const struct {
        const char* name;
        ConsoleEvent event;
        ConsoleAnswer answer;
    } cases[] = {
        {"Ctrl+C", ConsoleEvent::ctrl_c, ConsoleAnswer::ignore},
        {"Ctrl+Break", ConsoleEvent::ctrl_break, ConsoleAnswer::ignore},
        {"the console closes", ConsoleEvent::close, ConsoleAnswer::quit_and_hold},
        {"log-off", ConsoleEvent::log_off, ConsoleAnswer::quit_and_hold},
        {"shutdown", ConsoleEvent::shut_down, ConsoleAnswer::quit_and_hold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console_answer(c.event), c.answer);
    }
}

}  // namespace
}  // namespace ordovan::platform
