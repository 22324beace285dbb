# Warning flags shared by every target of the project.
add_library(ordovan_warnings INTERFACE)
if(MSVC)
  target_compile_options(ordovan_warnings INTERFACE /W4 /utf-8 $<$<BOOL:${ORDOVAN_WERROR}>:/WX>)
else()
  target_compile_options(ordovan_warnings INTERFACE -Wall -Wextra -Wpedantic
    # GCC 12 warns on designated initialisers that leave members to their defaults.
    -Wno-missing-field-initializers
    $<$<BOOL:${ORDOVAN_WERROR}>:-Werror>)
endif()
