# The downloaded setup's checks (digest, signature with the built-in key), its private folder and
# its opener. The key is the base64 text of data/update/UpdateKey.pub, built into the program.
target_sources(QuellaryUpdate PRIVATE UpdateSetup.h UpdateSetup.cpp)
target_link_libraries(QuellaryUpdate PUBLIC JQNet KQFoundation)
set(update_key_file "${PROJECT_SOURCE_DIR}/data/update/UpdateKey.pub")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${update_key_file}")
file(READ "${update_key_file}" update_key)
string(STRIP "${update_key}" update_key)
if(NOT update_key MATCHES "^[A-Za-z0-9+/]+=$")
  message(FATAL_ERROR "${update_key_file}: not the base64 of a 32-byte Ed25519 public key")
endif()
string(LENGTH "${update_key}" update_key_length)
if(NOT update_key_length EQUAL 44)
  message(FATAL_ERROR "${update_key_file}: not the base64 of a 32-byte Ed25519 public key")
endif()
set_source_files_properties(UpdateSetup.cpp PROPERTIES
  COMPILE_DEFINITIONS "QUELLARY_UPDATE_KEY=\"${update_key}\"")

# The checks (good, changed, wrongly signed), file names from addresses, the private folder and
# file, key files and the opener.
update_test(UpdateSetupTest
  SOURCES tests/UpdateSetupTest.cpp
  LINKS QuellaryNetTestSupport)
if(TARGET UpdateSetupTest)
  target_compile_definitions(UpdateSetupTest PRIVATE SEALINK_LIBRARY="$<TARGET_FILE:Sealink>"
    SOURCE_FOLDER="${PROJECT_SOURCE_DIR}")
  add_dependencies(UpdateSetupTest Sealink)
endif()
