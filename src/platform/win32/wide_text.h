// UTF-8 <-> UTF-16 conversion for Win32 calls. What is not valid in the source (a stray byte, a
// lone surrogate) becomes U+FFFD; nothing throws.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

namespace ordovan::platform::win32 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view wide);

}  // namespace ordovan::platform::win32
#endif
