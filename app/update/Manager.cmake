# The manager that asks the update service through the download pool.
target_sources(QuellaryUpdate PRIVATE LiveUpdateMgr.h LiveUpdateMgr.cpp)
target_link_libraries(QuellaryUpdate PUBLIC JQNet)

# Asking a loopback https server with the test authority trusted: the reply, failures, plain
# http refused, and cancelling; downloading the fake site's setup: verified, refused, cancelled.
update_test(LiveUpdateMgrTest
  SOURCES tests/LiveUpdateMgrTest.cpp tests/SetupDownloadTest.cpp
  LINKS QuellaryNetTestSupport)
if(TARGET LiveUpdateMgrTest)
  target_compile_definitions(LiveUpdateMgrTest PRIVATE SEALINK_LIBRARY="$<TARGET_FILE:Sealink>")
  add_dependencies(LiveUpdateMgrTest Sealink)
endif()
