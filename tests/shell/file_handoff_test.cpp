#include "shell/page_api/file_handoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace ordovan::shell::page_api {
namespace {

constexpr std::string_view backend = "http://localhost:8001";

TEST(FileHandoff, BytesGoOnceAndOnlyToTheirOrigin) {
    FileHandoff handoff;
    const std::string bytes("\0\xFFisotope", 9);
    auto name = handoff.offer(bytes, std::string(backend));
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(handoff.take(*name, "http://127.0.0.1:8001"), std::nullopt);
    EXPECT_EQ(handoff.take(*name + "x", backend), std::nullopt);
    // A refused stranger leaves the bytes to their own page.
    EXPECT_EQ(handoff.take(*name, backend), bytes);
    EXPECT_EQ(handoff.take(*name, backend), std::nullopt);
}

TEST(FileHandoff, NamesAreLongAndNeverRepeat) {
    FileHandoff handoff;
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        auto name = handoff.offer("x", std::string(backend));
        ASSERT_TRUE(name);
        EXPECT_GE(name->size(), 43u);
        EXPECT_EQ(name->find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        names.insert(*name);
    }
    EXPECT_EQ(names.size(), 200u);
}

TEST(FileHandoff, BytesNobodyFetchedAreDropped) {
    FileHandoff handoff(std::chrono::seconds(0));
    auto name = handoff.offer("x", std::string(backend));
    ASSERT_TRUE(name);
    EXPECT_EQ(handoff.take(*name, backend), std::nullopt);
}

// A page that never fetches what it read cannot pile the files up in the shell's memory.
TEST(FileHandoff, WaitingBytesAreBounded) {
    FileHandoff handoff(std::chrono::seconds(30), 10);
    auto first = handoff.offer("123456", std::string(backend));
    ASSERT_TRUE(first);
    EXPECT_EQ(handoff.offer("12345", std::string(backend)),
              std::unexpected("6 bytes read earlier are still waiting to be fetched"));
    ASSERT_TRUE(handoff.offer("1234", std::string(backend)));
    ASSERT_TRUE(handoff.take(*first, backend));
    EXPECT_TRUE(handoff.offer("123456", std::string(backend)));
}

}  // namespace
}  // namespace ordovan::shell::page_api
