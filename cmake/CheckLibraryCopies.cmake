# Checks that a shared library is the only home of its own code in every process that loads it:
# no program or library in the folders that loads LIBRARY (directly or through another library)
# defines a function of the library's own objects as well, a second copy with statics of its
# own. OBJECTS are the archives and object files the library is made of; their global functions
# are its code. Programs that do not load the library (tests of its inside) may hold them. Run as:
#   cmake -DLIBRARY=<lib<name>.so> -DOBJECTS=<archive or object>|... -DFOLDERS=<folder>|...
#         -DWORK=<scratch file> -P CheckLibraryCopies.cmake
cmake_policy(VERSION 3.25)
string(REPLACE "|" ";" objects "${OBJECTS}")
string(REPLACE "|" ";" folders "${FOLDERS}")
get_filename_component(libraryName "${LIBRARY}" NAME)

# The library's own functions: the global text symbols of its objects, sorted for comm.
execute_process(COMMAND nm -P --defined-only ${objects}
  COMMAND awk "$2 == \"T\" { print $1 }"
  COMMAND sort -u
  OUTPUT_FILE "${WORK}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm could not read the objects of ${libraryName}")
endif()
file(SIZE "${WORK}" ownSize)
if(ownSize EQUAL 0)
  message(FATAL_ERROR "no functions found in the objects of ${libraryName}")
endif()

set(copies "")
set(checked 0)
foreach(folder IN LISTS folders)
  file(GLOB candidates LIST_DIRECTORIES false "${folder}/*")
  foreach(file IN LISTS candidates)
    get_filename_component(name "${file}" NAME)
    if(name STREQUAL libraryName OR IS_SYMLINK "${file}")
      continue()
    endif()
    # Only ELF files that load the library.
    execute_process(COMMAND readelf -h "${file}" OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE elf)
    if(NOT elf EQUAL 0)
      continue()
    endif()
    execute_process(COMMAND ldd "${file}" OUTPUT_VARIABLE loaded ERROR_QUIET)
    if(NOT loaded MATCHES "[\t ]${libraryName} ")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    execute_process(COMMAND nm -P --defined-only "${file}"
      COMMAND awk "$2 == \"T\" || $2 == \"t\" { print $1 }"
      COMMAND sort -u
      COMMAND comm -12 "${WORK}" -
      COMMAND c++filt
      OUTPUT_VARIABLE shared ERROR_QUIET)
    if(NOT shared STREQUAL "")
      string(STRIP "${shared}" shared)
      string(REPLACE "\n" "\n    " shared "${shared}")
      string(APPEND copies "\n  ${name} holds its own copy of:\n    ${shared}")
    endif()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no file in the folders loads ${libraryName}")
endif()
if(NOT copies STREQUAL "")
  message(FATAL_ERROR "files that load ${libraryName} hold a copy of its code:${copies}")
endif()
message(STATUS "${checked} files load ${libraryName}; none holds a copy of its code")
