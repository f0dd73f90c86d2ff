# cmake -DFUZZER=<program> -DSEEDS=<folders, separated by |> -DREGRESSIONS=<folder>
#       [-DLEAKS=<suppression file>] -DARTIFACTS=<folder> -P RunFuzzer.cmake
# Runs a fuzz target once on each file of its seed folders and of its folder of kept crash
# inputs, and fails when one of them crashes, leaks, shows undefined behaviour (the fuzz build
# stops at the first report), takes more than 20 s or more than 1 GB, or when the target has no
# seed at all. Whatever a failing input leaves goes to the artifacts folder. The target runs with
# a scratch data and settings folder of its own (the resource library root seeds its lists
# there) and, when LEAKS is given, with that file's leak suppressions.
string(REPLACE "|" ";" seed_folders "${SEEDS}")
set(seeds)
foreach(folder IN LISTS seed_folders)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${folder}/*")
  list(APPEND seeds ${found})
endforeach()
file(GLOB_RECURSE regressions LIST_DIRECTORIES false "${REGRESSIONS}/*")
list(LENGTH seeds seed_count)
list(LENGTH regressions regression_count)
if(seed_count EQUAL 0)
  message(FATAL_ERROR "${FUZZER} has no seeds in ${SEEDS}")
endif()
if(NOT EXISTS "${FUZZER}")
  message(FATAL_ERROR "${FUZZER} is missing: scripts/fuzz-build builds it")
endif()
get_filename_component(name "${FUZZER}" NAME)
set(scratch "${ARTIFACTS}/${name}-home")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}/data" "${scratch}/config")
set(ENV{XDG_DATA_HOME} "${scratch}/data")
set(ENV{XDG_CONFIG_HOME} "${scratch}/config")
unset(ENV{QUELLARY_RESOURCE_DIR})
if(LEAKS)
  # The slow unwinder finds the names of frames in libraries built without frame pointers.
  set(ENV{ASAN_OPTIONS} "fast_unwind_on_malloc=0")
  set(ENV{LSAN_OPTIONS} "suppressions=${LEAKS}:print_suppressions=0")
endif()
execute_process(
  COMMAND "${FUZZER}" -timeout=20 -rss_limit_mb=1024 "-artifact_prefix=${ARTIFACTS}/${name}-"
          ${seeds} ${regressions}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${name} failed (${result}) on one of its ${seed_count} seeds and "
                      "${regression_count} kept crash inputs")
endif()
file(REMOVE_RECURSE "${scratch}")
message(STATUS "${name}: ${seed_count} seeds and ${regression_count} kept crash inputs ran clean")
