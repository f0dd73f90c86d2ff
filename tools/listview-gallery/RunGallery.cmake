# Runs listview-gallery on a folder made here (text files, one named as a picture, a folder, and
# enough further files for the view to scroll) with a script of a single and a multiple drag, a
# drag held at the bottom edge, an edit and a drop, and checks the summary, the picture and the
# log lines in their order.
# -DGALLERY=<tool> -DOUTPUT=<scratch folder>
file(REMOVE_RECURSE "${OUTPUT}")
set(folder "${OUTPUT}/folder")
file(MAKE_DIRECTORY "${folder}/c")
file(WRITE "${folder}/a.jpg" "not a picture")
file(WRITE "${folder}/b.txt" "some text")
foreach(n RANGE 10 33)
  file(WRITE "${folder}/d${n}.txt" "${n}")
endforeach()
file(WRITE "${OUTPUT}/script.txt" "select 1
drag 1 2 after
select 0 1
drag 0 2 after
dragedge bottom 100
edit 0 Renamed
drop ${folder}/b.txt
")
execute_process(
  COMMAND "${GALLERY}" "${folder}" --size ts160x120 --shot "${OUTPUT}/shot.png" --script "${OUTPUT}/script.txt"
          --log "${OUTPUT}/log.txt"
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "listview-gallery ended with ${code}: ${errors}")
endif()
if(NOT output MATCHES "^27 items, [0-9]+ thumbnails in [0-9.]+ s, 1 errors, longest stall [0-9]+ ms")
  message(FATAL_ERROR "unexpected summary: ${output}")
endif()
if(NOT EXISTS "${OUTPUT}/shot.png")
  message(FATAL_ERROR "no picture written")
endif()
file(READ "${OUTPUT}/log.txt" log)
set(expected
  "imagelist 162 122"
  "item 0 a.jpg entry="
  "item 2 c entry=0 loaderror=1 icon="
  "item 26 d33.txt entry="
  "order a.jpg b.txt c d10"
  "\nselected 1\nfocused 1\n"
  "OnStartDrag cursor=crDrag\ninsert index=2 after=1 caret="
  "OnOrderChange\norder a.jpg c b.txt d10"
  "\nselected 2\nfocused 2\n"
  "OnStartDrag cursor=DragMultiIcon\ninsert index=2 after=1 caret="
  "OnOrderChange\norder b.txt a.jpg c d10"
  "\nselected 1 2\n"
  "OnStartDrag cursor=DragMultiIcon\nautoscroll dy=30 cursor=AutoScrollDown\nscrolled top="
  "OnEdited 0 Renamed\norder Renamed a.jpg c d10"
  " d33.txt b.txt\n")
set(rest "${log}")
foreach(piece IN LISTS expected)
  string(FIND "${rest}" "${piece}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the log lacks (in order) \"${piece}\":\n${log}")
  endif()
  string(LENGTH "${piece}" length)
  math(EXPR next "${at} + ${length}")
  string(SUBSTRING "${rest}" ${next} -1 rest)
endforeach()
