#include "platform/printable_line.h"

#include <gtest/gtest.h>

#include <string>

namespace ordovan::platform {
namespace {

TEST(PrintableLine, WhatCouldBreakTheLineOrCommandATerminalIsEscaped) {
    struct Case {
        std::string_view text;
        std::string_view printed;
    };
    const Case cases[] = {
        {"[App] rien à changer, ni C:\\Users\\Zoé\\n",
         "[App] rien à changer, ni C:\\Users\\Zoé\\n"},
        // A folder name that would forge a second entry of the log.
        {"/data/x\n2027-01-03 07:42:05.511 [Command] set_app_language: en",
         "/data/x\\n2027-01-03 07:42:05.511 [Command] set_app_language: en"},
        {"a\rb\tc", "a\\rb\\tc"},
        {std::string_view("nul\0bel\a", 8), "nul\\x00bel\\x07"},
        {"\x1B[2Jcleared\x7F", "\\x1B[2Jcleared\\x7F"},
        // C1 controls (NEL, CSI) and the Unicode separators break lines in editors and terminals.
        {"next\u0085line \u009B2J", "next\\u0085line \\u009B2J"},
        {"one\u2028two\u2029three", "one\\u2028two\\u2029three"},
        // Characters beside them stay.
        {"\u00A0\u2027\u202A…", "\u00A0\u2027\u202A…"},
        // A line end that closes the text is no part of it; one more is.
        {"Qt message\n", "Qt message"},
        {"Qt message\r\n", "Qt message"},
        {"two ends\n\n", "two ends\\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string printed = printable_line(c.text);
        EXPECT_EQ(printed, c.printed) << c.text;
        EXPECT_EQ(printable_line(printed), printed) << "escaped twice: " << c.text;
    }
}

}  // namespace
}  // namespace ordovan::platform
