# Runs vcl-gallery on SCRIPT and checks that it ends well, writes the log EXPECTED holds and a
# PNG picture. Arguments: GALLERY, SCRIPT, EXPECTED, OUTPUT (a scratch folder).
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(
  COMMAND "${GALLERY}" --script "${SCRIPT}" --log "${OUTPUT}/run.log" --shot "${OUTPUT}/run.png"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vcl-gallery ended with ${result}: ${errors}")
endif()
file(READ "${OUTPUT}/run.log" log)
file(READ "${EXPECTED}" expected)
if(NOT log STREQUAL expected)
  message(FATAL_ERROR "the log differs.\nExpected:\n${expected}\nGot:\n${log}")
endif()
file(READ "${OUTPUT}/run.png" signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "run.png is no PNG picture (${signature})")
endif()
