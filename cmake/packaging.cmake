# Installation and the Debian packages built from it.
#
# The install tree is a whole system tree, so `cmake --install build --prefix /` installs the
# application and `--prefix <folder>` (or DESTDIR) stages it:
#   opt/ordovan/                   the application folder: the shell and its spelling
#                                  dictionaries; with the demo component the demo backend and
#                                  tool in the shell's backend layout
#   usr/bin/ordovan                the launcher, a link to the shell in the application folder
#   usr/share/applications/        the desktop entry
#   usr/share/icons/hicolor/       the application icon in its sizes
#   usr/share/man/, usr/share/doc/ the manual page, copyright and changelog of each package
#   usr/share/ordovan/             for the backend's page authors: the page interface's
#                                  TypeScript definitions and the page test kit
# Two components become two packages: `shell` is ordovan, `demo` is the optional ordovan-demo.

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "/" CACHE PATH "Root of the installed system tree" FORCE)
endif()
# Packaging and installing need only the programs they carry, built beforehand.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(ORDOVAN_PACKAGE_MAINTAINER "Ordovan <packages@ordovan.com>" CACHE STRING
  "Maintainer of the Debian packages")

# The package's version is the program's own.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/config/product.h app_version_line REGEX " app_version = ")
if(NOT app_version_line MATCHES "\"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "app_version in src/config/product.h is not ${PROJECT_VERSION}")
endif()

set(app_folder opt/ordovan)
set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_binary ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_binary})

# The shell finds its folder through the resolved link, so the launcher is a plain link.
file(CREATE_LINK /${app_folder}/ordovan ${packaging_binary}/ordovan SYMBOLIC)

# Compressed without a name or time stamp, so that the same sources give the same packages.
function(ordovan_gzip input output)
  execute_process(COMMAND gzip -9 -n -c ${input} OUTPUT_FILE ${output}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()
configure_file(${packaging_source}/ordovan.1 ${packaging_binary}/ordovan.1 @ONLY)
configure_file(${packaging_source}/changelog ${packaging_binary}/changelog @ONLY)
configure_file(${packaging_source}/copyright ${packaging_binary}/copyright @ONLY)
ordovan_gzip(${packaging_binary}/ordovan.1 ${packaging_binary}/ordovan.1.gz)
ordovan_gzip(${packaging_binary}/changelog ${packaging_binary}/changelog.gz)

install(TARGETS ordovan RUNTIME DESTINATION ${app_folder} COMPONENT shell)
install(DIRECTORY ${ordovan_dictionaries_folder} DESTINATION ${app_folder} COMPONENT shell)
install(FILES ${packaging_binary}/ordovan DESTINATION usr/bin COMPONENT shell)
install(FILES ${packaging_source}/ordovan.desktop DESTINATION usr/share/applications
  COMPONENT shell)
foreach(size 32x32 128x128 256x256 512x512)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${size}.png
    DESTINATION usr/share/icons/hicolor/${size}/apps RENAME ordovan.png COMPONENT shell)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/icons/128x128@2x.png
  DESTINATION usr/share/icons/hicolor/128x128@2/apps RENAME ordovan.png COMPONENT shell)
install(FILES ${packaging_binary}/ordovan.1.gz DESTINATION usr/share/man/man1 COMPONENT shell)
# Generated from the shell's tables (tools/reference), as docs/page-kit/ holds them.
install(FILES ${CMAKE_BINARY_DIR}/reference/ordovan-shell.d.ts
  ${CMAKE_BINARY_DIR}/reference/ordovan-shell-mock.js DESTINATION usr/share/ordovan COMPONENT shell)

install(TARGETS ordovan_backend RUNTIME DESTINATION ${app_folder}/binaries/backend
  COMPONENT demo)
install(TARGETS ombrel RUNTIME DESTINATION ${app_folder}/binaries/ombrel COMPONENT demo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ombrel/databases
  DESTINATION ${app_folder}/binaries/ombrel COMPONENT demo)

# Each package carries its copyright, changelog and lintian overrides.
function(ordovan_install_package_files component package)
  install(FILES ${packaging_binary}/copyright ${packaging_binary}/changelog.gz
    DESTINATION usr/share/doc/${package} COMPONENT ${component})
  install(FILES ${packaging_source}/${package}.lintian-overrides
    DESTINATION usr/share/lintian/overrides RENAME ${package} COMPONENT ${component})
endfunction()
ordovan_install_package_files(shell ordovan)
ordovan_install_package_files(demo ordovan-demo)

# Bound at start, so the relocation tables are read-only for the whole run.
foreach(program ordovan ordovan_backend ombrel)
  target_link_options(${program} PRIVATE LINKER:-z,now)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ordovan)
set(CPACK_PACKAGE_VENDOR Ordovan)
set(CPACK_PACKAGE_CONTACT ${ORDOVAN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL shell demo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Library dependencies are read from the programs by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEMO_DEPENDS shell)
set(CPACK_DEBIAN_SHELL_PACKAGE_NAME ordovan)
set(CPACK_DEBIAN_SHELL_PACKAGE_SUGGESTS ordovan-demo)
set(CPACK_DEBIAN_SHELL_DESCRIPTION "desktop shell of the Ordovan isotopic analysis application
The Ordovan application analyses isotopes and traces the geographic origin of
samples. Its analysis, databases and interface belong to a local backend; this
package is the desktop shell that starts the backend installed in its
application folder, /opt/ordovan, and shows its interface, with the native
menu bar, panel windows, the notification-area icon and the user's settings.")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME ordovan-demo)
set(CPACK_DEBIAN_DEMO_DESCRIPTION "demonstration backend and tools for the Ordovan desktop shell
A small local backend serving a demonstration interface that exercises the
whole page interface of the Ordovan shell, and a stand-in for the OMBREL
modelling-language tool with two reference databases. Installed in the shell's
application folder, where the shell starts them as it would the real ones.")
include(CPack)
