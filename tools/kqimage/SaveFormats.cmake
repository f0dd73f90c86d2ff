# `kqimage save IN OUT` writes the format OUT's extension names (any case), the one --as names
# when given, and refuses an extension no picture format has, writing nothing.
# Arguments: TOOL, IN (a picture), FOLDER (a scratch folder).
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")

function(expect_saved name magic)
  execute_process(COMMAND "${TOOL}" save "${IN}" "${FOLDER}/${name}" ${ARGN}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "saving ${name} ${ARGN} ended with ${result}: ${errors}")
  endif()
  string(LENGTH "${magic}" digits)
  math(EXPR bytes "${digits} / 2")
  file(READ "${FOLDER}/${name}" head LIMIT ${bytes} HEX)
  if(NOT head STREQUAL magic)
    message(FATAL_ERROR "${name} ${ARGN} starts with ${head}, not ${magic}")
  endif()
endfunction()

expect_saved(copy.bmp 424d)
expect_saved(copy.JPG ffd8ff)
expect_saved(copy.gif 474946)
expect_saved(copy.png 89504e47)
expect_saved(named.bmp 89504e47 --as png)

execute_process(COMMAND "${TOOL}" save "${IN}" "${FOLDER}/copy.xyz"
  RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0 OR NOT errors MATCHES "no picture format has the extension" OR
   EXISTS "${FOLDER}/copy.xyz")
  message(FATAL_ERROR "an unknown extension was not refused (${result}): ${errors}")
endif()
