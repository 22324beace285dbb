#include "shell/file_handoff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

namespace ordovan::shell {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view backend = "http://localhost:8001";

// A hand-over with a document of the backend's origin, and a way to put bytes in it.
class HandoffTest : public ::testing::Test {
protected:
    explicit HandoffTest(FileHandoff::Clock::duration keep_for = 30s, std::uint64_t most = 10)
        : handoff(keep_for, most) {}

    std::expected<std::string, std::string> offer(std::string bytes, DocumentId document) {
        auto room = handoff.reserve(bytes.size());
        if (!room) return std::unexpected(room.error());
        return handoff.offer(std::move(*room), std::move(bytes), {document, std::string(backend)});
    }

    FileHandoff handoff;
    const DocumentId page = handoff.document_started();
};

TEST_F(HandoffTest, BytesGoOnceAndOnlyToTheDocumentThatAsked) {
    const DocumentId other_window = handoff.document_started();
    const std::string bytes("\0\xFFiso", 5);
    auto name = offer(bytes, page);
    ASSERT_TRUE(name) << name.error();

    // Another document, even of the same origin, is not let through.
    EXPECT_FALSE(handoff.admit(*name, other_window));
    EXPECT_EQ(handoff.take(*name, backend), std::nullopt);
    EXPECT_FALSE(handoff.admit(*name + "x", page));
    ASSERT_TRUE(handoff.admit(*name, page));
    // A fetch of another origin from that document leaves the bytes to their own page.
    EXPECT_EQ(handoff.take(*name, "http://127.0.0.1:8001"), std::nullopt);
    EXPECT_EQ(handoff.take(*name, backend), bytes);
    EXPECT_EQ(handoff.take(*name, backend), std::nullopt);
    EXPECT_EQ(handoff.held(), 0u);
}

TEST_F(HandoffTest, NamesAreLongAndNeverRepeat) {
    std::set<std::string> names;
    for (int i = 0; i < 200; ++i) {
        auto name = offer("", page);
        ASSERT_TRUE(name);
        EXPECT_GE(name->size(), 43u);
        EXPECT_EQ(name->find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                  std::string::npos);
        names.insert(*name);
    }
    EXPECT_EQ(names.size(), 200u);
}

// A page that reads many files at once, or never fetches what it read, cannot pile them up in
// the shell's memory: reads in progress and bytes waiting share one bound of 10 bytes here.
TEST_F(HandoffTest, ReadsAndWaitingBytesShareOneBound) {
    auto reading = handoff.reserve(6);
    ASSERT_TRUE(reading);
    EXPECT_EQ(handoff.reserve(5).error(),
              "6 bytes read earlier are still being read or waiting to be fetched; 5 more would "
              "pass the limit of 10 bytes");
    {
        auto ended_without_bytes = handoff.reserve(4);
        ASSERT_TRUE(ended_without_bytes);
        EXPECT_EQ(handoff.held(), 10u);
    }
    EXPECT_EQ(handoff.held(), 6u);

    // A file that came shorter than its size gives back the rest.
    auto name = handoff.offer(std::move(*reading), "123", {page, std::string(backend)});
    ASSERT_TRUE(name);
    EXPECT_EQ(handoff.held(), 3u);
    EXPECT_FALSE(handoff.reserve(8));
    ASSERT_TRUE(handoff.admit(*name, page));
    ASSERT_TRUE(handoff.take(*name, backend));
    EXPECT_TRUE(handoff.reserve(10));
}

TEST_F(HandoffTest, BytesOfADocumentThatHasGoneAreDropped) {
    auto name = offer("12345", page);
    ASSERT_TRUE(name);
    auto still_reading = handoff.reserve(4);
    ASSERT_TRUE(still_reading);

    handoff.document_ended(page);

    EXPECT_EQ(handoff.held(), 4u);
    EXPECT_FALSE(handoff.admit(*name, page));
    EXPECT_EQ(handoff.offer(std::move(*still_reading), "1234", {page, std::string(backend)}),
              std::unexpected("the page that asked has gone"));
    EXPECT_EQ(handoff.held(), 0u);
}

class ShortLivedHandoff : public HandoffTest {
protected:
    ShortLivedHandoff() : HandoffTest(50ms) {}
};

// Nothing else happens meanwhile: the hand-over's own timer drops the bytes.
TEST_F(ShortLivedHandoff, BytesNobodyFetchedAreDroppedOnTime) {
    auto name = offer("123456", page);
    ASSERT_TRUE(name);
    EXPECT_EQ(handoff.held(), 6u);
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (handoff.held() != 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(handoff.held(), 0u);
    EXPECT_FALSE(handoff.admit(*name, page));
}

}  // namespace
}  // namespace ordovan::shell
