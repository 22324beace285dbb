# Libraries for the Windows cross build, taken from the build machine's header-only packages.
# Only their own folders are put on the include path: the machine's /usr/include as a whole
# holds glibc's headers, which must not reach a Windows compiler.
set(windows_includes ${CMAKE_BINARY_DIR}/windows_includes)
file(MAKE_DIRECTORY ${windows_includes})
foreach(folder fmt nlohmann)
  file(CREATE_LINK /usr/include/${folder} ${windows_includes}/${folder} SYMBOLIC)
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${windows_includes})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${windows_includes})

if(ORDOVAN_TESTS)
  # GoogleTest from the sources Debian ships, built by the cross compiler.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
