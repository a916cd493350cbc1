# A configure that cannot find its compilers would still cache the guesses
# it made without them (empty flags for each build type, an unknown
# executable format) and later runs would keep them: such a run stops here
# instead, before anything is guessed.
#   hue_require_programs(PROGRAM...)
function(hue_require_programs)
  foreach(program IN LISTS ARGN)
    if(program STREQUAL "")
      continue()
    endif()
    find_program(found NAMES ${program} NO_CACHE)
    if(NOT found)
      message(FATAL_ERROR "${program} is not installed (tools/setup.sh installs it): configure again once it is")
    endif()
  endforeach()
endfunction()
