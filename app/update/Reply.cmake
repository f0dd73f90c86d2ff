# The reply of the update service and the what's-new page made from it.
target_sources(QuellaryUpdate PRIVATE UpdateResponse.h UpdateResponse.cpp)
target_link_libraries(QuellaryUpdate PUBLIC KQXml KQToolkit VclCore)

# Parsing replies (good, incomplete, malformed, several entries) and escaping them into the page;
# and the language texts the library looks up, in each shipped language.
update_test(UpdateResponseTest
  SOURCES tests/UpdateResponseTest.cpp tests/ShippedTextsTest.cpp)
if(TARGET UpdateResponseTest)
  target_compile_definitions(UpdateResponseTest PRIVATE SOURCE_FOLDER="${PROJECT_SOURCE_DIR}")
endif()
