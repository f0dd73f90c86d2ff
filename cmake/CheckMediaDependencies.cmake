# Checks that the programs of the program folder which touch no media reach no FFmpeg codec
# library through what they link: the NEEDED entries of each program, followed through the
# program folder's own libraries they need, hold no name that begins with FORBIDDEN. The media
# libraries are loaded on first use instead. Run as:
#   cmake -DFOLDER=<program folder> -DMEDIA_TOOLS=a,b -DFORBIDDEN=libavcodec
#         -P CheckMediaDependencies.cmake
# Every program of the folder (a file without a dot in its name) is checked, but the MEDIA_TOOLS,
# which link the media libraries on purpose.
cmake_policy(VERSION 3.25)

# The NEEDED entries of an ELF file; empty for a file that is no ELF file.
function(needed_of file out)
  execute_process(COMMAND readelf -d "${file}" OUTPUT_VARIABLE listing ERROR_QUIET
                  RESULT_VARIABLE status)
  set(names "")
  if(status EQUAL 0)
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${listing}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" name "${entry}")
      list(APPEND names "${name}")
    endforeach()
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The first chain "a -> b -> forbidden" from `file` through the folder's libraries, or empty.
# Each library's answer is kept, so a library many others need is read once.
function(forbidden_chain file out)
  needed_of("${file}" names)
  set(chain "")
  foreach(name IN LISTS names)
    if(name MATCHES "^${FORBIDDEN}")
      set(chain "${name}")
      break()
    endif()
    if(NOT EXISTS "${FOLDER}/${name}")
      continue()
    endif()
    get_property(known GLOBAL PROPERTY "chain:${name}" SET)
    if(NOT known)
      forbidden_chain("${FOLDER}/${name}" found)
      set_property(GLOBAL PROPERTY "chain:${name}" "${found}")
    endif()
    get_property(below GLOBAL PROPERTY "chain:${name}")
    if(below)
      set(chain "${name} -> ${below}")
      break()
    endif()
  endforeach()
  set(${out} "${chain}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" media_tools "${MEDIA_TOOLS}")
file(GLOB entries LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
set(checked "")
set(failures "")
foreach(program IN LISTS entries)
  if(program MATCHES "\\." OR program IN_LIST media_tools)
    continue()
  endif()
  needed_of("${FOLDER}/${program}" names)
  if(NOT names)
    continue()
  endif()
  list(APPEND checked "${program}")
  forbidden_chain("${FOLDER}/${program}" chain)
  if(chain)
    string(APPEND failures "\n  ${program} -> ${chain}")
  endif()
endforeach()
if(NOT "Quellary" IN_LIST checked)
  message(FATAL_ERROR "the program Quellary was not found in ${FOLDER}")
endif()
if(failures)
  message(FATAL_ERROR "programs that touch no media link ${FORBIDDEN}:${failures}")
endif()
list(LENGTH checked count)
message(STATUS "${count} programs reach no ${FORBIDDEN}: ${checked}")
