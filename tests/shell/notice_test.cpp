// A notice travels whole in its page's address, whatever its texts hold.
#include "shell/notice.h"

#include <gtest/gtest.h>

#include "platform/json.h"

namespace ordovan::shell {
namespace {

// What the page reads back: the fragment, percent-decoded, as JSON.
platform::Json read_back(const std::string& url) {
    const std::string fragment = url.substr(url.find('#') + 1);
    std::string decoded;
    for (std::size_t at = 0; at < fragment.size(); ++at) {
        if (fragment[at] == '%') {
            decoded.push_back(
                static_cast<char>(std::stoi(fragment.substr(at + 1, 2), nullptr, 16)));
            at += 2;
        } else {
            decoded.push_back(fragment[at]);
        }
    }
    return platform::Json::parse(decoded);
}

TEST(Notice, ItsTextsReachThePageUnchanged) {
    Notice notice;
    notice.language = "fr";
    notice.title = "L'interface s'est arrêtée";
    notice.message = "</script><b>#%&?\"'\n";
    notice.details = "ligne 1\nligne 2 — ✓";
    notice.button = "Recharger";
    notice.target = "http://localhost:8001/?a=b#c";
    const std::string url = notice_url("notice_ordovan.html", notice);

    EXPECT_TRUE(url.starts_with("ordovan://app/notice_ordovan.html#")) << url;
    // One fragment, nothing the address parser could take for more.
    EXPECT_EQ(url.find_first_of("#", url.find('#') + 1), std::string::npos);
    EXPECT_EQ(url.find_first_of(" <>\"'?\n"), std::string::npos);
    const platform::Json back = read_back(url);
    EXPECT_EQ(back["lang"], "fr");
    EXPECT_EQ(back["title"], notice.title);
    EXPECT_EQ(back["message"], notice.message);
    EXPECT_EQ(back["details"], notice.details);
    EXPECT_EQ(back["button"], notice.button);
    EXPECT_EQ(back["action"], "load");
    EXPECT_EQ(back["target"], notice.target);

    notice.action = Notice::Action::restart_backend;
    EXPECT_EQ(read_back(notice_url("notice_ordovan.html", notice))["action"], "restart-backend");
}

}  // namespace
}  // namespace ordovan::shell
