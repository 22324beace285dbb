#include "commands/security_token.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace ordovan::commands {
namespace {

TEST(SecurityToken, LengthAlphabetAndFreshness) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto token = SecurityToken::generate();
        ASSERT_TRUE(token.has_value()) << token.error();
        EXPECT_EQ(token->value().size(), 43u);
        EXPECT_EQ(token->value().find_first_not_of(security_token_alphabet), std::string::npos);
        seen.insert(token->value());
    }
    EXPECT_EQ(seen.size(), 100u);
}

// Over many draws every one of the 64 characters shows up at a rate close to 1/64; a
// modulo bias or a narrowed alphabet would show as missing or overrepresented characters.
TEST(SecurityToken, CharactersAreEvenlyDrawn) {
    std::array<int, 128> counts{};
    constexpr int tokens = 3000;
    for (int i = 0; i < tokens; ++i) {
        const SecurityToken token = SecurityToken::generate().value();
        for (const char c : token.value()) {
            ++counts[static_cast<unsigned char>(c)];
        }
    }
    const double expected = tokens * 43.0 / 64.0;  // about 2016 per character
    for (const char c : security_token_alphabet) {
        const int count = counts[static_cast<unsigned char>(c)];
        EXPECT_GT(count, expected * 0.8) << c;
        EXPECT_LT(count, expected * 1.2) << c;
    }
}

}  // namespace
}  // namespace ordovan::commands
