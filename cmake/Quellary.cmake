# Helpers that make adding a library, a plug-in, a tool or a test one call.
#
# Everything the product needs at run time lands in the program folder ${QUELLARY_PROGRAM_DIR}
# (build/Quellary): the executable, every shared library (RPATH $ORIGIN) and the plug-ins in
# their sub-folders (RPATH back to the program folder). Tests and benchmarks stay outside it.

set(QUELLARY_PROGRAM_DIR "${CMAKE_BINARY_DIR}/Quellary")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/archive")

add_compile_options(-Wall -Wextra)
if(QUELLARY_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUELLARY_FUZZ needs clang: -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Everything of ours is instrumented for coverage so the fuzzers see into the libraries they
  # drive. Any undefined behaviour ends the run like a memory fault, so it leaves a crash file.
  # -O1 with line tables (all a report needs): -O2 ran a fuzzer only about 15 % more inputs a
  # second over the same corpus, for a longer build of the whole tree.
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -gline-tables-only")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  # The list is copied under a name holding its hash: the compiler cache keys on the flag, not on
  # the file it names, so an edit must change the flag.
  file(SHA1 "${CMAKE_SOURCE_DIR}/cmake/FuzzCoverageIgnore.txt" ignore_hash)
  set(ignore_list "${CMAKE_BINARY_DIR}/FuzzCoverageIgnore-${ignore_hash}.txt")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/FuzzCoverageIgnore.txt" "${ignore_list}" COPYONLY)
  add_compile_options("-fsanitize-coverage-ignorelist=${ignore_list}")
  add_link_options(-fsanitize=address,undefined)
endif()
if(QUELLARY_SANITIZE)
  add_compile_options(-fsanitize=${QUELLARY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${QUELLARY_SANITIZE})
endif()

# Places a target in the program folder (or a sub-folder of it) with an RPATH that finds the
# program folder's libraries wherever the folder is moved.
function(_quellary_place target subdir)
  set(dir "${QUELLARY_PROGRAM_DIR}")
  set(rpath "$ORIGIN")
  if(subdir)
    set(dir "${QUELLARY_PROGRAM_DIR}/${subdir}")
    string(REGEX MATCHALL "[^/]+" parts "${subdir}")
    foreach(part IN LISTS parts)
      string(APPEND rpath "/..")
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${dir}"
    RUNTIME_OUTPUT_DIRECTORY "${dir}"
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "${rpath}")
endfunction()

# Every library exports only what it marks for export and keeps a private copy of what it links
# statically (the object base), so no two libraries share one another's internals.
function(_quellary_hide_internals target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL")
  # Sanitizer runtimes are resolved by the executable, so only plain builds can insist that a
  # library leaves nothing unresolved.
  if(NOT QUELLARY_FUZZ AND NOT QUELLARY_SANITIZE)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
endfunction()

# quellary_library(<name> [STANDIN] SOURCES ... [INCLUDE dir] [LINKS ...] [PRIVATE_LINKS ...])
#   A shared library lib<name>.so in the program folder. A library of the system links the
#   object base privately and publishes its headers, in whose terms its interfaces are written;
#   a platform stand-in (STANDIN) does neither.
function(quellary_library name)
  cmake_parse_arguments(ARG "STANDIN" "INCLUDE" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  if(NOT ARG_INCLUDE)
    set(ARG_INCLUDE "${CMAKE_CURRENT_SOURCE_DIR}/include")
  endif()
  target_include_directories(${name} PUBLIC "${ARG_INCLUDE}")
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  if(NOT ARG_STANDIN)
    target_link_libraries(${name} PUBLIC QuellaryBaseHeaders PRIVATE QuellaryBase)
  endif()
  _quellary_hide_internals(${name})
  _quellary_place(${name} "")
endfunction()

# quellary_headers(<name> [LINKS ...])
#   <name>Headers: the interfaces of library <name> (the include/ folder beside it) without its
#   code, for callers that load the library on first use or reach its objects through another
#   library. LINKS are the headers its interfaces are written in terms of.
function(quellary_headers name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  add_library(${name}Headers INTERFACE)
  target_include_directories(${name}Headers INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${name}Headers INTERFACE ${ARG_LINKS})
endfunction()

# quellary_plugin(<name> DESTINATION <sub-folder> SOURCES ... [LINKS ...])
#   A module <name>.so (no lib prefix) loaded at run time from a sub-folder of the program folder.
function(quellary_plugin name)
  cmake_parse_arguments(ARG "" "DESTINATION" "SOURCES;LINKS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "")
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  _quellary_hide_internals(${name})
  _quellary_place(${name} "${ARG_DESTINATION}")
endfunction()

# quellary_tool(<name> SOURCES ... [LINKS ...])
#   A small command-line program placed in the program folder.
function(quellary_tool name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  _quellary_place(${name} "")
endfunction()

# quellary_test_options(<target>)
#   The compile options of every test target and of the precompiled header they share
#   (tests/support). The compiler cache takes a precompiled header only when told to ignore the
#   macros and times it records.
function(quellary_test_options target)
  # The cases themselves (assertions, fixtures, the sources of a library's internals they compile
  # in) gain little from -O3 and take two thirds of the build's compile time: -O1 compiles them a
  # quarter faster, while the libraries they drive keep the release build's optimisation.
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
  # Position-independent code as in the tests that link Qt (whose targets ask for it), so the
  # precompiled header suits every test.
  target_compile_options(${target} PRIVATE -fPIC)
  if(CCACHE_PROGRAM)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros;${CCACHE_PROGRAM}")
  endif()
endfunction()

# quellary_test(<name> LABEL <subsystem> SOURCES ... [LINKS ...] [INCLUDES ...] [ENVIRONMENT ...])
#   A GoogleTest executable whose cases CTest discovers one by one; each case runs in its own
#   process. INCLUDES adds private include folders (a library's src/, for tests of its internals);
#   ENVIRONMENT sets variables for every case (QT_QPA_PLATFORM=offscreen for widget tests). Like
#   every test, each case runs in the build's test home (tests/home).
function(quellary_test name)
  if(NOT QUELLARY_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LINKS;INCLUDES;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  quellary_test_options(${name})
  target_precompile_headers(${name} REUSE_FROM QuellaryTestHeaders)
  target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} QuellaryTestSupport GTest::gtest GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${ARG_LABEL}"
    DISCOVERY_TIMEOUT 60)
  # The test home reaches the cases through the list of them the discovery leaves.
  set_property(GLOBAL APPEND PROPERTY QUELLARY_TEST_PROGRAMS ${name})
  if(NOT ARG_ENVIRONMENT)
    return()
  endif()
  # Every case gets the variables from a file CTest reads after the discovered cases: passed
  # through gtest_discover_tests, a list property keeps only its first element.
  set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${environment_file}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()

# quellary_check_exports(<target> [EXACT] SYMBOLS ...)
#   A test that the shared library exports each named function; with EXACT, that it exports no
#   other plain (C) name either.
function(quellary_check_exports target)
  if(NOT QUELLARY_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "EXACT" "" "SYMBOLS" ${ARGN})
  string(REPLACE ";" "," symbols "${ARG_SYMBOLS}")
  add_test(NAME ${target}Exports
    COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:${target}> "-DSYMBOLS=${symbols}"
            -DEXACT=${ARG_EXACT} -P "${CMAKE_SOURCE_DIR}/cmake/CheckExports.cmake")
  set_tests_properties(${target}Exports PROPERTIES LABELS exports)
endfunction()

# The fuzz build: build-fuzz/ beside the sources (scripts/fuzz-build), or this build itself.
if(QUELLARY_FUZZ)
  set(QUELLARY_FUZZ_BUILD_DIR "${CMAKE_BINARY_DIR}")
else()
  set(QUELLARY_FUZZ_BUILD_DIR "${CMAKE_SOURCE_DIR}/build-fuzz")
endif()

# The normal build runs every fuzz target over its seeds and kept crash inputs as tests of label
# `fuzz`, where the fuzz build's compiler and its libFuzzer are installed (scripts/setup installs them).
set(QUELLARY_FUZZ_TESTS OFF)
if(QUELLARY_TESTS AND NOT QUELLARY_FUZZ)
  find_program(QUELLARY_FUZZ_CLANG clang++-14)
  if(QUELLARY_FUZZ_CLANG)
    execute_process(COMMAND "${QUELLARY_FUZZ_CLANG}" -print-file-name=libclang_rt.fuzzer-x86_64.a
                    OUTPUT_VARIABLE fuzzer_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${fuzzer_runtime}" AND EXISTS "${fuzzer_runtime}")
      set(QUELLARY_FUZZ_TESTS ON)
    endif()
  endif()
endif()

# quellary_fuzzer(<name> SOURCES ... [LINKS ...] [SEEDS <folder>...] [CORPUS <name>...]
#                 [DEPENDS <target>...])
#   A libFuzzer target in build-fuzz/fuzz/, built only with -DQUELLARY_FUZZ=ON (scripts/fuzz-build),
#   where the target `fuzzers` builds every one of them (and the DEPENDS targets with it).
#   Its seeds are the files of <name>/seeds/ beside its first source, of the SEEDS folders (of
#   the sources) and of the CORPUS folders build-fuzz/corpus/<name>/ (written by a DEPENDS
#   target); the inputs of crashes it found stay in <name>/regressions/ beside its first source,
#   and leaks of other libraries it must not report, explained, in <name>/leaks.supp.
#   The normal build's test Fuzz.<name> (label fuzz) runs it once on each of them, after the
#   test Fuzz.Build has brought build-fuzz/ up to date.
function(quellary_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;SEEDS;CORPUS;DEPENDS" ${ARGN})
  list(GET ARG_SOURCES 0 harness)
  get_filename_component(inputs "${harness}" DIRECTORY)
  get_filename_component(inputs "${inputs}/${name}" ABSOLUTE)
  if(QUELLARY_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    if(ARG_DEPENDS)
      add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY QUELLARY_FUZZERS ${name})
  endif()
  if(NOT QUELLARY_FUZZ_TESTS)
    return()
  endif()
  set(seeds "${inputs}/seeds")
  foreach(folder IN LISTS ARG_SEEDS)
    get_filename_component(folder "${folder}" ABSOLUTE)
    list(APPEND seeds "${folder}")
  endforeach()
  foreach(corpus IN LISTS ARG_CORPUS)
    list(APPEND seeds "${QUELLARY_FUZZ_BUILD_DIR}/corpus/${corpus}")
  endforeach()
  string(REPLACE ";" "|" seeds "${seeds}")
  set(leaks)
  if(EXISTS "${inputs}/leaks.supp")
    set(leaks "-DLEAKS=${inputs}/leaks.supp")
  endif()
  add_test(NAME Fuzz.${name}
    COMMAND ${CMAKE_COMMAND} "-DFUZZER=${QUELLARY_FUZZ_BUILD_DIR}/fuzz/${name}" "-DSEEDS=${seeds}"
            "-DREGRESSIONS=${inputs}/regressions" ${leaks}
            "-DARTIFACTS=${CMAKE_BINARY_DIR}/fuzz-artifacts" -P "${CMAKE_SOURCE_DIR}/cmake/RunFuzzer.cmake")
  set_tests_properties(Fuzz.${name} PROPERTIES LABELS fuzz FIXTURES_REQUIRED FuzzTargets)
endfunction()

# quellary_embed_xforms(<target> <folder>)
#   Compiles the form files (*.xfm) of a folder into the target as Qt resources under ":/xforms/",
#   each under its own file name, so a program finds its forms without files beside it. The
#   target must be the executable or be linked into it.
function(quellary_embed_xforms target folder)
  get_filename_component(folder "${folder}" ABSOLUTE)
  file(GLOB forms CONFIGURE_DEPENDS "${folder}/*.xfm")
  if(NOT forms)
    message(FATAL_ERROR "quellary_embed_xforms: no form files (*.xfm) in ${folder}")
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Core)
  qt_add_resources(${target} "${target}_xforms" PREFIX "/xforms" BASE "${folder}" FILES ${forms})
endfunction()
