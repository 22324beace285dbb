// A notice reaches its page from the shell's board, never from its address.
#include "shell/notice.h"

#include <gtest/gtest.h>

#include "platform/json.h"

namespace ordovan::shell {
namespace {

constexpr std::string_view page = "<script type=\"application/json\">__ORDOVAN_NOTICE__</script>";

// What the page reads back: the text of its JSON element.
platform::Json read_back(const std::string& served) {
    const std::string_view open = "<script type=\"application/json\">";
    const std::size_t from = served.find(open) + open.size();
    const std::size_t to = served.find("</script>", from);
    return platform::Json::parse(served.substr(from, to - from));
}

std::string query_of(const std::string& url) {
    return url.substr(url.find('?') + 1);
}

TEST(Notice, ItsTextsReachThePageUnchangedFromTheBoard) {
    Notice notice;
    notice.language = "fr";
    notice.title = "L'interface s'est arrêtée";
    notice.message = "</script><!-- <b>#%&?\"'\n";
    notice.details = "ligne 1\nligne 2 — ✓";
    notice.button = "Recharger";
    notice.target = "http://localhost:8001/?a=b#c";
    const std::string url = notice_url("notice_ordovan.html", notice);

    // The address names the notice and holds none of its texts.
    EXPECT_TRUE(url.starts_with("ordovan://app/notice_ordovan.html?notice=")) << url;
    EXPECT_EQ(url.find("localhost"), std::string::npos);
    const std::string served = with_notice(page, query_of(url), NoticeBoard::of_this_run());
    // Nothing in the texts ends the element that holds them.
    EXPECT_EQ(served.find("</script>"), served.rfind("</script>")) << served;
    const platform::Json back = read_back(served);
    EXPECT_EQ(back["lang"], "fr");
    EXPECT_EQ(back["title"], notice.title);
    EXPECT_EQ(back["message"], notice.message);
    EXPECT_EQ(back["details"], notice.details);
    EXPECT_EQ(back["button"], notice.button);
    EXPECT_EQ(back["action"], "load");
    EXPECT_EQ(back["target"], notice.target);

    notice.action = Notice::Action::restart_backend;
    const std::string restart = notice_url("notice_ordovan.html", notice);
    EXPECT_NE(query_of(restart), query_of(url));
    EXPECT_EQ(read_back(with_notice(page, query_of(restart), NoticeBoard::of_this_run()))["action"],
              "restart-backend");
}

// An address a page made up shows no notice: no text, no button, no target.
TEST(Notice, ANameTheBoardDoesNotHoldShowsNothing) {
    NoticeBoard board;
    Notice notice;
    notice.title = "Session expirée";
    notice.button = "Continuer";
    notice.target = "javascript:alert(1)";
    const std::string kept = board.post(notice);
    ASSERT_FALSE(kept.empty());
    for (const std::string& query : {std::string("notice=made-up"), std::string("notice="),
                                     std::string(""), "other=" + kept, "notice=" + kept + "x"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(read_back(with_notice(page, query, board)), nullptr);
    }
    EXPECT_EQ(read_back(with_notice(page, "notice=" + kept, board))["title"], "Session expirée");
}

TEST(Notice, TheBoardKeepsTheLatestNotices) {
    NoticeBoard board;
    const std::string first = board.post({});
    std::string last;
    for (int more = 0; more < 64; ++more)
        last = board.post({});
    EXPECT_FALSE(board.find(first).has_value());
    EXPECT_TRUE(board.find(last).has_value());
}

}  // namespace
}  // namespace ordovan::shell
