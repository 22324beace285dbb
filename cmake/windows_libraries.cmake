# Libraries for the Windows cross build, taken from the build machine's header-only packages.
# Only their own folders are put on the include path: the machine's /usr/include as a whole
# holds glibc's headers, which must not reach a Windows compiler.
set(windows_includes ${CMAKE_BINARY_DIR}/windows_includes)
file(MAKE_DIRECTORY ${windows_includes})
foreach(folder fmt nlohmann)
  file(CREATE_LINK /usr/include/${folder} ${windows_includes}/${folder} SYMBOLIC)
endforeach()

# fmt is compiled once, not header-only in every file (which more than doubles each file's
# compile time).
add_library(ordovan_fmt STATIC ${PROJECT_SOURCE_DIR}/third_party/fmt/format.cpp)
target_include_directories(ordovan_fmt SYSTEM PUBLIC ${windows_includes})
add_library(fmt::fmt ALIAS ordovan_fmt)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${windows_includes})

if(ORDOVAN_TESTS)
  # GoogleTest from the sources Debian ships, built by the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
