# Cross build for 64-bit Windows with Debian's MinGW-w64 toolchain (posix thread model, which
# has std::thread). Programs are linked statically: nothing to ship beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The Windows definitions come from the project (cmake/windows_definitions.cmake), as for any
# Windows compiler. What MinGW does differently from MSVC with them is undone, so that this build
# fails where the MSVC one would: see cmake/mingw-as-msvc/.
set(mingw_as_msvc ${CMAKE_CURRENT_LIST_DIR}/mingw-as-msvc)
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${mingw_as_msvc}/no_own_nominmax.h>"
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-isystem ${mingw_as_msvc}>")
# The posix thread model's winpthreads is linked statically too; libstdc++ and winpthreads
# both define a few helpers, hence the multiple definitions allowed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

# Tests run under Wine: the prefix and its server are the test script's.
find_program(ORDOVAN_WINE wine)
if(ORDOVAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORDOVAN_WINE})
endif()
