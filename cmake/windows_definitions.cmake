# What every Windows compiler is told, MSVC and MinGW alike: the Windows 10 API, the wide-character
# calls, and a <windows.h> without its min and max macros nor its rarely used parts. The C
# runtime's advice to use its own "_s" functions instead of the standard ones is not followed.
# scripts/check-windows-adapter reads them with `cmake -P cmake/windows_definitions.cmake`.
set(ordovan_windows_definitions
  _WIN32_WINNT=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _CRT_SECURE_NO_WARNINGS)
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  message("${ordovan_windows_definitions}")
endif()
