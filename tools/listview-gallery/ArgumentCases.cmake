# Runs listview-gallery on a folder made here with a table of bad arguments, each refused with exit
# code 2 and its message, and with each view style, each of which lays the items out differently
# (the logs of any two differ).
# -DGALLERY=<tool> -DOUTPUT=<scratch folder>
file(REMOVE_RECURSE "${OUTPUT}")
set(folder "${OUTPUT}/folder")
file(MAKE_DIRECTORY "${folder}/sub")
foreach(name a.txt b.txt c.jpg)
  file(WRITE "${folder}/${name}" "${name}")
endforeach()
file(WRITE "${OUTPUT}/script.txt" "# no input: the log holds the items as laid out\n")

# Each case: the arguments (separated by "|") and what standard error says.
set(bad_cases
  "${folder}|--view|round" "unknown view round"
  "${folder}|--style|report" "--style is Qt's own option: give the view style with --view"
  "${folder}|-style|report" "-style is Qt's own option"
  "${folder}|--style=report" "--style=report is Qt's own option"
  "${folder}|--size|huge" "unknown size huge"
  "${folder}|--view" "--view needs a value"
  "${folder}|--script|${OUTPUT}/script.txt" "usage: listview-gallery FOLDER .--view"
  "${OUTPUT}/no-such-folder" "no folder ${OUTPUT}/no-such-folder"
  "--view|list" "usage: listview-gallery")
list(LENGTH bad_cases count)
math(EXPR last "${count} - 1")
foreach(at RANGE 0 ${last} 2)
  list(GET bad_cases ${at} arguments)
  math(EXPR next "${at} + 1")
  list(GET bad_cases ${next} expected)
  string(REPLACE "|" ";" arguments "${arguments}")
  execute_process(COMMAND "${GALLERY}" ${arguments}
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT code EQUAL 2 OR NOT errors MATCHES "${expected}")
    message(FATAL_ERROR
      "listview-gallery ${arguments} ended with ${code} (not 2), saying:\n${errors}"
      "(expected \"${expected}\")")
  endif()
endforeach()

set(logs)
foreach(view thumbnail icon smallicon list report)
  execute_process(
    COMMAND "${GALLERY}" "${folder}" --view ${view} --script "${OUTPUT}/script.txt"
            --log "${OUTPUT}/${view}.txt"
    RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT code EQUAL 0 OR NOT output MATCHES "^4 items, ")
    message(FATAL_ERROR "listview-gallery --view ${view} ended with ${code}: ${output}${errors}")
  endif()
  file(READ "${OUTPUT}/${view}.txt" log)
  if(NOT log MATCHES "^imagelist [0-9]+ [0-9]+\nitem 0 a.txt entry=[^\n]*\n(item [12] [^\n]*\n)+item 3 sub ")
    message(FATAL_ERROR "the log of --view ${view} lacks its items:\n${log}")
  endif()
  foreach(other IN LISTS logs)
    if(log STREQUAL "${${other}}")
      message(FATAL_ERROR "--view ${view} lays the items out as --view ${other} does:\n${log}")
    endif()
  endforeach()
  set(${view} "${log}")
  list(APPEND logs ${view})
endforeach()
