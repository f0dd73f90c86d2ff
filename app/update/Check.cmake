# The check's decisions over the live update's settings record: period, skipped version, version
# order and the update address.
target_sources(QuellaryUpdate PRIVATE UpdateCheck.h UpdateCheck.cpp)
target_link_libraries(QuellaryUpdate PUBLIC QuellaryCore KQToolkit VclCore)

update_test(UpdateCheckTest SOURCES tests/UpdateCheckTest.cpp LINKS QuellaryNetTestSupport)
if(TARGET UpdateCheckTest)
  target_compile_definitions(UpdateCheckTest PRIVATE SEALINK_LIBRARY="$<TARGET_FILE:Sealink>")
  add_dependencies(UpdateCheckTest Sealink)
endif()
