// Windows only: the UTF-8 <-> UTF-16 conversions under every Win32 call, and paths that hold
// what UTF-8 cannot.
#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/paths.h"

namespace ordovan::platform::win32 {
namespace {

TEST(WideText, RoundTripsAndReplacesWhatIsNotValid) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const Case round_trips[] = {
        {"", L""},
        {"plain", L"plain"},
        {"C:\\Données\\modèle", L"C:\\Donn\u00E9es\\mod\u00E8le"},
        {"\xF0\x9D\x84\x9E", L"\xD834\xDD1E"},  // beyond the first plane: a surrogate pair
    };
    for (const Case& c : round_trips) {
        EXPECT_EQ(to_wide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(to_utf8(c.wide), c.utf8) << c.utf8;
    }
    EXPECT_EQ(to_wide("caf\xE9"), L"caf\uFFFD");
    EXPECT_EQ(to_utf8(L"a\xD800"
                      L"b"),
              "a\xEF\xBF\xBD"
              "b");  // a lone surrogate
}

TEST(WideText, APathWithALoneSurrogateIsShownWithAReplacementCharacter) {
    const std::filesystem::path path(L"C:\\mod\xDC00les\\a.ombrel");
    EXPECT_EQ(path_to_utf8(path), "C:\\mod\xEF\xBF\xBDles\\a.ombrel");
    EXPECT_EQ(path_from_utf8("C:\\é").native(), L"C:\\\u00E9");
}

}  // namespace
}  // namespace ordovan::platform::win32
