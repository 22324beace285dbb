#include "shell/opener.h"

#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

namespace ordovan::shell {
namespace {

TEST(Opener, OnlyMailTelephoneAndWebAddressesOpen) {
    for (std::string_view address :
         {"https://example.org/page", "http://localhost:8001/x", "mailto:someone@lab.org",
          "tel:0123456789", "https://doi.org/10.1000/182", "tel:1-", "https://a\tb"}) {
        EXPECT_TRUE(check_openable(address)) << address;
    }
    for (std::string_view address :
         {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,<b>x</b>", "ftp://host/file",
          "/home/user/report.pdf", "C:\\Windows\\notepad.exe", "", "https://", "https://a",
          "https:///etc/passwd", " https://example.org", "mailto:", "tel:+33", "vbscript:msgbox",
          "smb://server/share", "https://a\nb", "https://a\rb", "HTTPS://example.org",
          "http:/example.org"}) {
        EXPECT_FALSE(check_openable(address)) << address;
    }
}

TEST(Opener, RefusalNamesTheAddressAndWhatOpens) {
    EXPECT_EQ(check_openable("file:///etc/passwd").error(),
              "refused to open 'file:///etc/passwd': only mailto:, tel:, http:// and https:// "
              "addresses are opened");
}

TEST(Opener, LongAddressesAreRefusedWithoutEchoingThem) {
    const std::string longest = "https://example.org/" + std::string(max_openable_length - 20, 'a');
    EXPECT_TRUE(check_openable(longest));
    // Two megabytes once overflowed the stack of a recursive pattern match.
    const std::string huge = "https://example.org/" + std::string(2 << 20, 'a');
    EXPECT_EQ(check_openable(huge).error(),
              fmt::format("refused to open an address of {} bytes: addresses longer than 32768 "
                          "bytes are not opened",
                          huge.size()));
}

}  // namespace
}  // namespace ordovan::shell
