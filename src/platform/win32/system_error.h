// A Win32 error as a std::error_code, whose message is the system's own.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <system_error>

namespace ordovan::platform::win32 {

inline std::error_code system_error(DWORD code = GetLastError()) {
    return {static_cast<int>(code), std::system_category()};
}

}  // namespace ordovan::platform::win32
#endif
