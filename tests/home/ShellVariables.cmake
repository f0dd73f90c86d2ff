# The programs' own variables of the shell that runs the suite are not the tests'.
#
# CTest reads this file with the one that gives every test its home (TestHome.cmake), before it
# runs any test. It removes from CTest's own environment, which every test starts with, each
# variable of the project's programs (QUELLARY_...) that the shell set: a person's QUELLARY_INI
# or QUELLARY_RESOURCE_DIR would otherwise give the programs a test starts that person's settings
# and resources, and the test would pass or fail by the shell it is run from. What a test sets
# itself (its ENVIRONMENT property, or the environment it starts a program with) still reaches
# it. Kept are the suite's own, which a person sets for the suite (docs/variables.md):
# QUELLARY_CORPUS, the corpus the corpus tests read, and QUELLARY_SHOTS, the folder where window
# tests also save their pictures.
#
# Arguments: QUELLARY_CMAKE, the cmake program (the files CTest reads are not told its path).

set(_quellary_suite_variables QUELLARY_CORPUS QUELLARY_SHOTS)
execute_process(COMMAND "${QUELLARY_CMAKE}" -E environment
  OUTPUT_VARIABLE _quellary_environment RESULT_VARIABLE _quellary_listed)
if(NOT _quellary_listed EQUAL 0)
  message(FATAL_ERROR "cannot list the environment with '${QUELLARY_CMAKE}' (${_quellary_listed})")
endif()
string(REGEX MATCHALL "(^|\n)QUELLARY_[A-Za-z0-9_]*=" _quellary_names "${_quellary_environment}")
foreach(_quellary_name IN LISTS _quellary_names)
  string(REGEX REPLACE "^\n?(.*)=$" "\\1" _quellary_name "${_quellary_name}")
  # (CTest reads its files under the old policies, without if(IN_LIST).)
  list(FIND _quellary_suite_variables "${_quellary_name}" _quellary_kept)
  if(_quellary_kept EQUAL -1)
    unset(ENV{${_quellary_name}})
  endif()
endforeach()
