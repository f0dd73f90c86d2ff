# Round-trips a copy of the shipped caption templates that lies in a folder of its own, without
# the caption plug-ins or a Motion folder beside it, as a user's copy would.
# -DTOOL=<caption-tool> -DTEMPLATES=<CaptionResource.xml> -DOUTPUT=<scratch folder>
file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
file(COPY_FILE "${TEMPLATES}" "${OUTPUT}/Captions.xml")
execute_process(COMMAND "${TOOL}" roundtrip "${OUTPUT}/Captions.xml"
  RESULT_VARIABLE code OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT code EQUAL 0 OR NOT output MATCHES "^written twice, [0-9]+ bytes each time, byte-identical")
  message(FATAL_ERROR "caption-tool roundtrip of a copy ended with ${code}: ${output}${errors}")
endif()
