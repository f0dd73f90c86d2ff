# The upload client: one uploader of the upload library, its reports turned into events on the
# main thread, the library's log lines written to the program's log.
target_sources(QuellaryUpload PRIVATE SendoraerEx.h SendoraerEx.cpp)
target_link_libraries(QuellaryUpload PUBLIC Sendora QuellaryCore)

# The report rules and events with a fake uploader, and a sign-in run of the real library.
upload_test(SendoraerExTest
  SOURCES tests/SendoraerExTest.cpp
  LINKS Journa VclTestSupport)
