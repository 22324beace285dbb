// Trimming and lossy decoding of the texts the tool integration passes on.
#include "ombrel/text.h"

#include <gtest/gtest.h>

#include <string>

namespace ordovan::ombrel {
namespace {

constexpr const char* replacement = "\xEF\xBF\xBD";

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string trimmed;
    };
    const Case cases[] = {
        {"  MR012 \n", "MR012"},
        {"\t\r\n\v\f ", ""},
        {"a  b", "a  b"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},      // no-break space, ideographic space
        {"\xE2\x80\xA8x\xE2\x80\x83", "x"},  // line separator, em space
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not white space
        {"\xFF x \xC3", "\xFF x \xC3"},      // invalid bytes stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
    }
}

TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubsequence) {
    const std::string r = replacement;
    struct Case {
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"déjà vu \xF0\x9F\x99\x82", "déjà vu \xF0\x9F\x99\x82"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"truncated \xE2\x82", "truncated " + r},
        {"\xE2\x82x", r + "x"},
        {"\xC0\xAF", r + r},                  // overlong lead
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xF0\x9F\x99"
         "\xC3\xA9",
         r + "\xC3\xA9"},  // cut short by a valid character
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text) << c.bytes;
    }
}

}  // namespace
}  // namespace ordovan::ombrel
