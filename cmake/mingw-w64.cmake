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

add_compile_definitions(_WIN32_WINNT=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# The posix thread model's winpthreads is linked statically too; libstdc++ and winpthreads
# both define a few helpers, hence the multiple definitions allowed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

# Tests run under Wine: the prefix and its server are the test script's.
find_program(ORDOVAN_WINE wine)
if(ORDOVAN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORDOVAN_WINE})
endif()
