# Runs vcl-gallery on SCRIPT and checks that it ends well, writes the log EXPECTED holds and a
# PNG picture; with EXPECTED_ERROR, that it ends with exit code 1 and that message instead.
# Arguments: GALLERY, SCRIPT, OUTPUT (a scratch folder), EXPECTED or EXPECTED_ERROR.
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
execute_process(
  COMMAND "${GALLERY}" --script "${SCRIPT}" --log "${OUTPUT}/run.log" --shot "${OUTPUT}/run.png"
  RESULT_VARIABLE result
  ERROR_VARIABLE errors)
if(EXPECTED_ERROR)
  if(NOT result EQUAL 1 OR NOT errors MATCHES "vcl-gallery: ${EXPECTED_ERROR}")
    message(FATAL_ERROR "expected exit code 1 and '${EXPECTED_ERROR}', got ${result}: ${errors}")
  endif()
  return()
endif()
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
