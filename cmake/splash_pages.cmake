# The splash pages built from public/splash/: reading their table, and the build step that
# generates them (run by generate_splash_pages.cmake).

set(ORDOVAN_SPLASH_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

set(ORDOVAN_SPLASH_PAGE_FIELDS TITLE META FOOTER_BRAND FOOTER_TAG SUBTITLE_EN SUBTITLE_FR THEME
  INDIGO_500 INDIGO_400 INDIGO_300 GRID_LINE GRID_MAJOR BORDER)
set(ORDOVAN_SPLASH_PAGE_OPTIONAL_FIELDS BLUE_400 CYAN_400)
set(ORDOVAN_SPLASH_THEME_FIELDS BACKGROUND TEXT TEXT_SECONDARY TEXT_TERTIARY PANEL_TOP
  PANEL_BOTTOM TRACK SHADOW)

# Fails on fields the row lacks or does not know: a typo must not give a page with a hole.
function(_ordovan_splash_check_fields what required)
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "splash table: ${what}: unknown values: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  foreach(field IN LISTS required)
    if(NOT DEFINED arg_${field})
      message(FATAL_ERROR "splash table: ${what}: ${field} is missing")
    endif()
  endforeach()
endfunction()

# ordovan_splash_theme(<name> BACKGROUND <colour> ...): the colours of a theme.
function(ordovan_splash_theme name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "${ORDOVAN_SPLASH_THEME_FIELDS}" "")
  _ordovan_splash_check_fields("theme ${name}" "${ORDOVAN_SPLASH_THEME_FIELDS}")
  if(NOT name MATCHES "^(dark|light)$")
    message(FATAL_ERROR "splash table: theme ${name}: a theme is dark or light")
  endif()
  foreach(field IN LISTS ORDOVAN_SPLASH_THEME_FIELDS)
    set(splash_theme_${name}_${field} "${arg_${field}}" PARENT_SCOPE)
  endforeach()
endfunction()

# ordovan_splash_page(<file> TITLE <text> ...): one page of the table.
function(ordovan_splash_page file)
  cmake_parse_arguments(PARSE_ARGV 1 arg ""
    "${ORDOVAN_SPLASH_PAGE_FIELDS};${ORDOVAN_SPLASH_PAGE_OPTIONAL_FIELDS}" "")
  _ordovan_splash_check_fields("${file}" "${ORDOVAN_SPLASH_PAGE_FIELDS}")
  if(NOT file MATCHES "^splash(_[a-z0-9_]+)?\\.html$")
    message(FATAL_ERROR "splash table: ${file}: pages are named splash[_<edition>].html")
  endif()
  if(file IN_LIST splash_pages)
    message(FATAL_ERROR "splash table: ${file} is listed twice")
  endif()
  # The generic page has its own blue and cyan; the editions repeat their lightest indigo.
  foreach(field BLUE_400 CYAN_400)
    if(NOT DEFINED arg_${field})
      set(arg_${field} "${arg_INDIGO_300}")
    endif()
  endforeach()
  foreach(field IN LISTS ORDOVAN_SPLASH_PAGE_FIELDS ORDOVAN_SPLASH_PAGE_OPTIONAL_FIELDS)
    set(splash_page_${file}_${field} "${arg_${field}}" PARENT_SCOPE)
  endforeach()
  set(splash_pages ${splash_pages} ${file} PARENT_SCOPE)
endfunction()

# Reads the table into splash_pages, splash_page_<file>_<FIELD> and
# splash_theme_<name>_<FIELD> of the calling scope.
macro(ordovan_read_splash_table table)
  set(splash_pages "")
  include("${table}")
endmacro()

# Adds the build step that writes the pages of <source_dir>/editions.cmake into <output_dir>,
# and one notice page per edition from <notice_dir>; sets <out_var> to the generated files.
function(ordovan_add_splash_pages out_var source_dir notice_dir output_dir)
  ordovan_read_splash_table("${source_dir}/editions.cmake")
  # A page added to the table is a new output: configure again when the table changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source_dir}/editions.cmake")
  list(TRANSFORM splash_pages REPLACE "^splash" "notice" OUTPUT_VARIABLE notice_pages)
  set(outputs ${splash_pages} ${notice_pages})
  list(TRANSFORM outputs PREPEND "${output_dir}/")
  set(generator "${ORDOVAN_SPLASH_CMAKE_DIR}/generate_splash_pages.cmake")
  set(templates)
  foreach(dir "${source_dir}" "${notice_dir}")
    list(APPEND templates "${dir}/template.html" "${dir}/template.css" "${dir}/template.js")
  endforeach()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND "${CMAKE_COMMAND}" "-DSPLASH_SOURCE_DIR=${source_dir}"
      "-DNOTICE_SOURCE_DIR=${notice_dir}" "-DSPLASH_OUTPUT_DIR=${output_dir}" -P "${generator}"
    DEPENDS "${source_dir}/editions.cmake" ${templates} "${generator}"
      "${ORDOVAN_SPLASH_CMAKE_DIR}/splash_pages.cmake"
      "${ORDOVAN_SPLASH_CMAKE_DIR}/../src/config/product.h"
    COMMENT "Generating the splash and notice pages"
    VERBATIM)
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
