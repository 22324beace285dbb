// What the notices say, bounded whatever the backend printed.
#include "main/notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"

namespace ordovan::main {
namespace {

TEST(BackendStoppedNotice, EachLastLineIsCutBetweenCharacters) {
    std::string long_line;
    while (long_line.size() < 3 * line_shown_at_most)
        long_line += "é∂";
    const std::vector<std::string> lines{"Traceback (most recent call last):", long_line,
                                         "OSError: [Errno 28]"};
    const shell::Notice notice = backend_stopped_notice("fr", 1, lines);

    EXPECT_TRUE(platform::is_valid_utf8(notice.details));
    EXPECT_LE(notice.details.size(), 2 * 40 + line_shown_at_most + 8);
    EXPECT_TRUE(notice.details.starts_with("Traceback (most recent call last):\n"));
    EXPECT_TRUE(notice.details.ends_with("…\nOSError: [Errno 28]\n")) << notice.details;
    EXPECT_EQ(notice.action, shell::Notice::Action::restart_backend);
    EXPECT_EQ(notice.button, "Redémarrer");
}

}  // namespace
}  // namespace ordovan::main
