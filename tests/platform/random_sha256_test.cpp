#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/random.h"
#include "platform/sha256.h"
#include "support/temp_dir.h"

namespace ordovan::platform {
namespace {

using testing::TempDir;
using testing::write_file;

std::string hex_of(std::string_view text) {
    auto hasher = Sha256::create().value();
    EXPECT_TRUE(hasher.update(std::as_bytes(std::span(text))).has_value());
    return to_hex(hasher.finish().value());
}

TEST(Sha256, KnownAnswers) {
    EXPECT_EQ(hex_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(hex_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(Sha256, FileHashDoesNotDependOnTheBufferSize) {
    TempDir dir;
    std::string contents;
    for (int i = 0; i < 200'000; ++i)
        contents.push_back(static_cast<char>(i * 7 % 251));
    write_file(dir / "data.bin", contents);

    const std::string expected = hex_of(contents);
    for (const std::size_t buffer : {1u, 7u, 4096u, 64u * 1024u, 1u << 20}) {
        EXPECT_EQ(to_hex(sha256_file(dir / "data.bin", buffer).value()), expected) << buffer;
    }
    write_file(dir / "empty", "");
    EXPECT_EQ(to_hex(sha256_file(dir / "empty").value()), hex_of(""));
    EXPECT_EQ(sha256_file(dir / "missing").error().step, FileHashError::Step::open);
    EXPECT_EQ(sha256_file(dir / "missing").error().message, "No such file or directory");
    std::filesystem::create_directory(dir / "folder");
#ifdef _WIN32
    constexpr auto folder_step = FileHashError::Step::open;  // the runtime cannot open folders
#else
    constexpr auto folder_step = FileHashError::Step::read;
#endif
    EXPECT_EQ(sha256_file(dir / "folder").error().step, folder_step);
    EXPECT_EQ(sha256_file(dir / "folder").error().message, "Is a directory");
}

TEST(FillRandom, FillsAndDiffers) {
    std::array<std::byte, 64> first{}, second{};
    ASSERT_TRUE(fill_random(first).has_value());
    ASSERT_TRUE(fill_random(second).has_value());
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::ranges::any_of(first, [](std::byte b) { return b != std::byte{0}; }));
}

}  // namespace
}  // namespace ordovan::platform
