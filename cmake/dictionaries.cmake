# The spelling dictionaries of the pages' text fields: Debian's hunspell dictionaries, converted
# at build time into the engine's own format, in qtwebengine_dictionaries/ beside the program
# (src/ builds it in its binary folder), where the engine looks for them. Each is named as the
# shell asks for it (spelling_language in src/main/app_settings.h).
#   ordovan_add_dictionaries()  the target ordovan_dictionaries, which builds them

set(ORDOVAN_HUNSPELL_DIR /usr/share/hunspell CACHE PATH
  "Folder of the hunspell dictionaries fr_FR and en_US (.dic and .aff)")
set(ordovan_dictionaries_folder ${PROJECT_BINARY_DIR}/src/qtwebengine_dictionaries)
set(ordovan_dictionaries
  "fr-FR=${ORDOVAN_HUNSPELL_DIR}/fr_FR.dic"
  "en-US=${ORDOVAN_HUNSPELL_DIR}/en_US.dic")

function(ordovan_add_dictionaries)
  set(outputs)
  foreach(dictionary ${ordovan_dictionaries})
    string(REPLACE "=" ";" parts ${dictionary})
    list(GET parts 0 name)
    list(GET parts 1 source)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${source} is missing: scripts/install-deps installs it")
    endif()
    set(output ${ordovan_dictionaries_folder}/${name}.bdic)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ordovan_dictionaries_folder}
      COMMAND Qt6::qwebengine_convert_dict ${source} ${output}
      DEPENDS ${source}
      COMMENT "Converting the ${name} spelling dictionary"
      VERBATIM)
    list(APPEND outputs ${output})
  endforeach()
  add_custom_target(ordovan_dictionaries DEPENDS ${outputs})
endfunction()
