#include "shell/page_api/opener.h"

#include <gtest/gtest.h>

namespace ordovan::shell::page_api {
namespace {

TEST(Opener, OnlyMailTelephoneAndWebAddressesOpen) {
    for (std::string_view address :
         {"https://example.org/page", "http://localhost:8001/x", "mailto:someone@lab.org",
          "tel:0123456789", "https://doi.org/10.1000/182"}) {
        EXPECT_TRUE(check_openable(address)) << address;
    }
    for (std::string_view address :
         {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,<b>x</b>",
          "ftp://host/file", "/home/user/report.pdf", "C:\\Windows\\notepad.exe", "",
          "https://", "https://a", "https:///etc/passwd", " https://example.org",
          "mailto:", "tel:+33", "vbscript:msgbox", "smb://server/share"}) {
        EXPECT_FALSE(check_openable(address)) << address;
    }
}

TEST(Opener, RefusalNamesTheAddressAndWhatOpens) {
    EXPECT_EQ(check_openable("file:///etc/passwd").error(),
              "refused to open 'file:///etc/passwd': only mailto:, tel:, http:// and https:// "
              "addresses are opened");
}

}  // namespace
}  // namespace ordovan::shell::page_api
